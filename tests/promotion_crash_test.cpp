// The promotion cache survives the game being killed while it downloads and saves: a child
// process fetches a promotion list (still images and GIFs sent slowly by a loopback service) and
// is killed with SIGKILL at a random moment; the next start reads the index back, and every
// entry it keeps has its whole picture: a still image with all its pixels, a GIF with all its
// frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "online/game_promotion.h"
#include "online/promotion_cache.h"
#include "platform/json.h"
#include "platform/log.h"
#include "promotion_fixture.h"

using namespace brim;
using namespace brim::test;
namespace fs = std::filesystem;

namespace {

constexpr int kGifFrames = 12;

[[noreturn]] void crashChild(const fs::path& data, const std::string& listUrl) {
  log::setStderr(false);
  {
    PromotionEngine game(data);
    game.cache().Init();
    WebserviceRequest::RetriveDataRequest::RequestURL() = listUrl;
    game.engine().create("GamePromotion")->add<GamePromotion>()->GetData();
    for (int i = 0; i < 200000; ++i) {  // bounded: the parent kills it long before
      game.runner().frame();
      ::usleep(4000);  // frames of a few milliseconds, so saves span a while
    }
  }
  ::_exit(3);
}

Color stillColour(int i) { return Color::rgb255(40 * i + 20, 200 - 30 * i, 90); }

}  // namespace

TEST(PromotionCrash, CacheReadsBackWholeAfterSigkillDuringDownloads) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  PromotionService service;
  std::vector<PromoteData> entries;
  for (int i = 0; i < 3; ++i) {
    std::string path = "/still" + std::to_string(i) + ".png";
    service.reply(path, stillPng(stillColour(i), 64, 48), 200, /*chunkDelayMs=*/3);
    entries.push_back({std::string("s").append(std::to_string(i)), service.url(path), "still", "https://example.com", "image", "1"});
  }
  const std::string gifBytes = numberedGif(kGifFrames, 64, 48, 4);
  const auto gif = decodeGif(gifBytes);
  ASSERT_TRUE(gif);
  for (int i = 0; i < 2; ++i) {
    std::string path = "/anim" + std::to_string(i) + ".gif";
    service.reply(path, gifBytes, 200, /*chunkDelayMs=*/2);
    entries.push_back({std::string("g").append(std::to_string(i)), service.url(path), "gif", "https://example.com", "gif", "1"});
  }
  PromotionDataResponse list;
  list.reskinning_details = entries;
  service.reply("/list.json", toJson(list));

  TempFolder dir("brim-promo-crash");
  int keptStills = 0, keptGifs = 0;
  constexpr int kRounds = 14;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path data = dir.path() / std::to_string(round);
    fs::create_directories(data);
    HttpClient::shared().abortAll();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) crashChild(data, service.url("/list.json"));
    // The last round lets the child run long enough to finish everything.
    int delayMs = round == kRounds - 1 ? 2500 : std::uniform_int_distribution<int>(0, 700)(rng);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    // The next start.
    log::Capture capture;
    PromotionEngine game(data);
    game.cache().Init();
    EXPECT_FALSE(capture.contains(kIndexBrokenLog));
    if (!fs::exists(game.cache().indexPath())) continue;
    ASSERT_TRUE(game.cache().dataItem) << "the index did not read back";
    for (const UserDB& e : game.cache().dataItem->_userDB) {
      SCOPED_TRACE(e.id);
      if (e.data.type == "image") {
        Texture t = game.cache().LoadTexture(e.imagePath);
        ASSERT_EQ(t.width(), 64);
        ASSERT_EQ(t.height(), 48);
        EXPECT_EQ(t.pixel(63, 47), stillColour(e.id[1] - '0'));
        ++keptStills;
      } else {
        std::optional<std::vector<Texture>> frames;
        game.cache().LoadGif(e.gifDirectories, [&](std::vector<Texture> f) { frames = std::move(f); });
        ASSERT_TRUE(game.until([&] { return frames.has_value(); }));
        ASSERT_EQ(frames->size(), std::size_t{kGifFrames});
        for (int i = 0; i < kGifFrames; ++i)
          EXPECT_EQ((*frames)[i].pixels(), gif->frames[i].texture.pixels()) << "frame " << i;
        EXPECT_FLOAT_EQ(e.delayTime, 0.04f);
        ++keptGifs;
      }
    }
  }
  // The last round at least cached everything.
  EXPECT_GE(keptStills, 3);
  EXPECT_GE(keptGifs, 2);
}
