// The promotion pictures served by the reference service are the ones our builders make, the
// game's decoder reads the GIFs back with every frame, and the service's promotion routes feed
// the game's promotion code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "online/game_promotion.h"
#include "online_fixture.h"
#include "platform/files.h"
#include "platform/gif.h"
#include "promotion_assets.h"
#include "promotion_fixture.h"

using namespace brim;

TEST(PromotionAssets, CommittedPicturesEqualTheBuilders) {
  const auto folder = std::filesystem::path(BRIMLET_ASSET_DIR) / "promotion";
  const char* rewrite = std::getenv("BRIMLET_WRITE_PROMOTION_ASSETS");
  for (const auto& [name, bytes] : test::promotionAssets()) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    if (rewrite && std::string(rewrite) == "1") std::ofstream(folder / name, std::ios::binary) << bytes;
    EXPECT_EQ(files::readText(folder / name).value_or(""), bytes)
        << "run the tests once with BRIMLET_WRITE_PROMOTION_ASSETS=1 to write them";
  }
  auto bounce = decodeGif(test::bounceGif());
  ASSERT_TRUE(bounce);
  EXPECT_EQ(bounce->frames.size(), 12u);
  auto stars = decodeGif(test::starsGif());
  ASSERT_TRUE(stars);
  EXPECT_EQ(stars->frames.size(), 8u);
}

// The reference service's promotion routes feed the real promotion code: every listed picture
// ends up in the cache, the GIFs with all their frames.
TEST(PromotionService, ListAndPicturesReachTheCache) {
  test::ServiceProcess service;
  ASSERT_FALSE(service.url().empty()) << "brimlet-service did not start";
  test::TempFolder temp("brim-promo-service");
  test::PromotionEngine game(temp.path() / "data");
  WebserviceRequest::RetriveDataRequest::RequestURL() = service.url() + "/promotion/list.json";
  game.engine().create("GamePromotion")->add<GamePromotion>()->GetData();
  auto complete = [&] {
    auto& d = game.cache().dataItem;
    if (!d || d->_userDB.size() != 3) return false;
    for (auto& e : d->_userDB)
      if (e.imagePath.empty() && e.gifDirectories.empty()) return false;
    return true;
  };
  EXPECT_TRUE(game.until(complete));
  WebserviceRequest::RetriveDataRequest::RequestURL() = "";
  ASSERT_TRUE(game.cache().dataItem);
  std::map<std::string, std::size_t> frames;
  for (const UserDB& e : game.cache().dataItem->_userDB) {
    EXPECT_EQ(e.data.video.rfind(service.url() + "/promotion/", 0), 0u) << e.data.video;
    if (e.gifDirectories.empty()) continue;
    std::size_t n = 0;
    for (auto& f : std::filesystem::directory_iterator(e.gifDirectories)) n += f.path().extension() == ".png";
    frames[e.id] = n;
  }
  EXPECT_EQ(frames, (std::map<std::string, std::size_t>{{"bounce", 12}, {"stars", 8}}));

  // Only plain picture names of the folder are served.
  httplib::Client client(service.url());
  EXPECT_EQ(client.Get("/promotion/puzzle.png")->status, 200);
  for (const char* path : {"/promotion/promotions.json", "/promotion/..%2Fservice.sqlite", "/promotion/%2e%2e",
                           "/promotion/none.gif"})
    EXPECT_EQ(client.Get(path)->status, 404) << path;
}
