// Cross-promotion against a loopback promotion service: the list fetch and its dispatch, the
// still-image queue (order, retries, cancelling), the image and GIF cache (index writes, frame
// folders, names, incomplete entries) and the popup (picking, GIFs only where a "LevelComp" or
// "HideBanner" object exists, the play button).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "online/game_promotion.h"
#include "online/gif_image_manager.h"
#include "online/promotion_cache.h"
#include "online/promotion_popup.h"
#include "online/remote_image.h"
#include "platform/device.h"
#include "platform/json.h"
#include "platform/log.h"
#include "promotion_fixture.h"

using namespace brim;
using namespace brim::test;
namespace fs = std::filesystem;

namespace {

// The fields go in the order id, video, heading, link, type, status. The id is copied and not
// moved because the heading is built from it in the same braces: "a" gives the heading "Play a",
// which the popup tests use to tell which entry is on show.
PromoteData entry(std::string id, std::string video, std::string type, std::string link = "https://example.com/game") {
  return {id, std::move(video), "Play " + id, std::move(link), std::move(type), "1"};
}

// The body is written with toJson, so a list reaches the fetch under the root member
// "reskinning_details". The cases that need a broken body write it by hand instead.
std::string listBody(const std::vector<PromoteData>& entries) {
  PromotionDataResponse r;
  r.reskinning_details = entries;
  return toJson(r);
}

// Base of the fixtures here. A test sets the service's replies first, then fetches the list or
// hands over one entry, lets the work settle, and looks at the cache through its index file or its
// dataItem.
class PromotionTest : public testing::Test {
 protected:
  void SetUp() override {
    // RequestURL() gives a reference to shared state, so assigning to it points later fetches at
    // the loopback service.
    WebserviceRequest::RetriveDataRequest::RequestURL() = service_.url("/promotions.json");
    // A fixed seed makes the random picks of the popup tests the same on each run.
    device::seedRandom(7);
  }
  void TearDown() override {
    // The URL and the link hook outlive the fixture. The hook set by PopupTest captures its this
    // pointer, so it has to be gone before the object is destroyed.
    WebserviceRequest::RetriveDataRequest::RequestURL() = "";
    device::setOpenUrlHook({});
  }

  GamePromotion* promotion() {
    // Made on first use, so tests that work on the cache or the queue alone run without this
    // component.
    if (!promotion_) promotion_ = game_.engine().create("GamePromotion")->add<GamePromotion>();
    return promotion_;
  }
  // A missing index and an empty one both read as "", so callers can poll this before the first
  // write.
  std::string indexText() { return files::readText(game_.cache().indexPath()).value_or(""); }
  // Fetches the list and runs until every request is answered and the saves have finished.
  void fetchAndSettle() {
    // The service counts hits over the whole test. Without the earlier count, a second fetch would
    // pass the wait at once on the hit of the first.
    int before = service_.hits("/promotions.json");
    promotion()->GetData();
    // A failed ASSERT here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(game_.until([&] { return service_.hits("/promotions.json") > before; }));
    settle();
  }
  // Runs until no transfer, no queued download and no decode has been under way for 20 frames
  // of about a millisecond each.
  void settle() {
    int quiet = 0;
    ASSERT_TRUE(game_.until([&] {
      auto* q = RemoteImageResourceManager::SharedManager();
      bool busy = HttpClient::shared().active() > 0 || q->runnerRunning();
      // One busy frame sets the count back to 0, so the 20 quiet frames must come in a row. A
      // short gap between two pieces of work therefore does not end the wait.
      quiet = busy ? 0 : quiet + 1;
      // The pause gives work outside the frame loop some real time; 20 quiet frames then span at
      // least 20 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return quiet >= 20;
    }));
  }

  // Declaration order matters: game_ is built from temp_'s path, and destruction runs backwards,
  // so the engine goes first, then the service, then the folder. The cache uses the subfolder
  // "data", which leaves room beside it for files that lie outside the cache.
  TempFolder temp_{"brim-promo"};
  PromotionService service_;
  PromotionEngine game_{temp_.path() / "data"};
  GamePromotion* promotion_ = nullptr;
};

// The index file's exact form: one line of compact JSON, members in order.
TEST_F(PromotionTest, StillImageIsCachedWithTheIndexWrittenTwice) {
  service_.reply("/a.png", stillPng(Color{1, 0, 0, 1}));
  service_.reply("/promotions.json", listBody({entry("a", service_.url("/a.png"), "image")}));
  promotion()->GetData();
  std::vector<std::string> versions;
  ASSERT_TRUE(game_.until([&] {
    std::string now = indexText();
    // Keeps each new text of the index as it appears and skips the time before the file exists.
    // The two writes must fall into different polls, or the first one is never seen and the wait
    // fails.
    if (!now.empty() && (versions.empty() || versions.back() != now)) versions.push_back(now);
    return versions.size() == 2;
  }));
  game_.runner().frames(5);
  // After five more frames the text must still be the second version.
  EXPECT_EQ(indexText(), versions.back()) << "written a third time";

  auto first = parseCacheIndex(versions[0]);
  auto second = parseCacheIndex(versions[1]);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->_userDB.size(), 1u);
  // The entry is written before its picture is stored, so the first version has an empty imagePath
  // and the second one carries the path.
  EXPECT_EQ(first->_userDB[0].imagePath, "");
  const std::string path = second->_userDB[0].imagePath;
  EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                               std::regex(R"(screen_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png)")))
      << path;
  EXPECT_EQ(fs::path(path).parent_path(), temp_.path() / "data");
  EXPECT_EQ(game_.cache().LoadTexture(path).pixel(0, 0), (Color{1, 0, 0, 1}));
  // The path and the URL are pasted in unescaped, which holds as long as they contain nothing that
  // JSON must escape. The last "\n" stands outside the raw literal so that it is a real newline
  // and not a backslash and an n.
  const std::string want = R"({"_userDB":[{"id":"a","imagePath":")" + path +
                           R"(","gifDirectories":"","delayTime":0,"data":{"id":"a","video":")" +
                           service_.url("/a.png") +
                           R"(","heading":"Play a","link":"https://example.com/game","type":"image","status":"1"}}]})" "\n";
  EXPECT_EQ(versions[1], want);
}

TEST_F(PromotionTest, GifIsStoredAsFramesAndLoadsBackInOrder) {
  // Twelve frames are enough to tell number order from name order: sorted as text, "10.png" and
  // "11.png" come before "2.png", and the colour check at the end would then fail from the third
  // frame on.
  service_.reply("/anim.gif", numberedGif(12, 8, 6, /*delayCs=*/0));
  service_.reply("/promotions.json", listBody({entry("g", service_.url("/anim.gif"), "gif")}));
  fetchAndSettle();
  ASSERT_TRUE(game_.until([&] {
    auto& items = game_.cache().dataItem;
    return items && !items->_userDB.empty() && !items->_userDB[0].gifDirectories.empty();
  }));
  // A copy, so the values stay usable whatever later happens to the list in the cache.
  const UserDB stored = game_.cache().dataItem->_userDB[0];
  EXPECT_FLOAT_EQ(stored.delayTime, 0.1f);  // the first frame's delay of 0
  EXPECT_TRUE(fs::path(stored.gifDirectories).filename().string().rfind("Folder ", 0) == 0);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(fs::exists(stored.gifDirectories + "/" + std::to_string(i) + ".png")) << i;
  // The index names the folder only once it is complete.
  EXPECT_EQ(parseCacheIndex(indexText())->_userDB[0].gifDirectories, stored.gifDirectories);

  // The optional tells a callback that has not run yet from one that delivered no frames.
  std::optional<std::vector<Texture>> loaded;
  game_.cache().LoadGif(stored.gifDirectories, [&](std::vector<Texture> f) { loaded = std::move(f); });
  ASSERT_TRUE(game_.until([&] { return loaded.has_value(); }));
  ASSERT_EQ(loaded->size(), 12u);
  auto palette = testPalette(12);
  for (int i = 0; i < 12; ++i) {
    Color want = palette[i];
    Color got = (*loaded)[i].pixel(3, 3);
    // The palette is in floats and the PNG in bytes. One byte step is 1/255, about 0.004, so 0.01
    // allows for rounding without letting a clearly different colour through.
    EXPECT_NEAR(got.r, want.r, 0.01f) << "frame " << i;
    EXPECT_NEAR(got.g, want.g, 0.01f) << "frame " << i;
    EXPECT_NEAR(got.b, want.b, 0.01f) << "frame " << i;
  }
}

TEST_F(PromotionTest, FetchDispatchesEachKindAsTheRulesSay) {
  service_.reply("/a.png", stillPng(Color{0, 1, 0, 1}));
  service_.reply("/b.gif", numberedGif(2));
  service_.reply("/c.gif", numberedGif(3));
  // Two stills of one id: the second completion is dropped. "Image" is not "image": a GIF.
  service_.reply("/promotions.json", listBody({entry("a", service_.url("/a.png"), "image"),
                                               entry("a", service_.url("/a.png"), "image"),
                                               entry("b", service_.url("/b.gif"), "gif"),
                                               entry("c", service_.url("/c.gif"), "Image")}));
  fetchAndSettle();
  ASSERT_TRUE(game_.until([&] {
    auto& d = game_.cache().dataItem;
    if (!d || d->_userDB.size() != 3) return false;
    // An entry counts as finished once it has either a picture path or a frame folder. Waiting for
    // three entries alone could end while their files are still being written.
    for (auto& e : d->_userDB)
      if (e.imagePath.empty() && e.gifDirectories.empty()) return false;
    return true;
  }));
  EXPECT_EQ(service_.hits("/a.png"), 2);
  EXPECT_EQ(service_.hits("/b.gif"), 1);
  EXPECT_EQ(service_.hits("/c.gif"), 1);
  // Compared as a set, so the order in which the downloads finish does not matter. With the size
  // of 3 checked above, it also shows that no id is stored twice.
  std::set<std::string> ids;
  for (auto& e : game_.cache().dataItem->_userDB) ids.insert(e.id);
  EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "c"}));

  // A second fetch downloads the cached still again (and drops it) but not the cached GIFs.
  std::string before = indexText();
  fetchAndSettle();
  game_.runner().frames(10);
  // Both list entries for "a" are requested in each fetch, so two fetches make 2 + 2 = 4 hits,
  // while the GIFs stay at 1.
  EXPECT_EQ(service_.hits("/a.png"), 4);
  EXPECT_EQ(service_.hits("/b.gif"), 1);
  EXPECT_EQ(service_.hits("/c.gif"), 1);
  EXPECT_EQ(indexText(), before);
}

TEST_F(PromotionTest, UnusableListsAndPicturesLeaveTheCacheAlone) {
  struct Case {
    const char* what;
    int status;
    std::string body;
  };
  service_.reply("/not-a-picture.png", "<html>nothing here</html>");
  service_.reply("/not-a-gif.gif", "<html>nothing here</html>");
  // The cases share one fixture and run in turn, so each relies on the one before having left no
  // index and no entries. The first four fail at the list itself; the last has a good list whose
  // pictures cannot be used.
  for (const Case& c : {Case{"error status", 500, "oops"}, Case{"blank", 200, " \n\t "},
                        Case{"garbage", 200, "{\"reskinning_details\": 7}"}, Case{"html", 200, "<html>"},
                        Case{"no picture", 200,
                             listBody({entry("x", service_.url("/not-a-picture.png"), "image"),
                                       entry("y", service_.url("/not-a-gif.gif"), "gif"),
                                       entry("z", service_.url("/missing.gif"), "gif")})}}) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so a message from an earlier one cannot satisfy the checks
    // below.
    log::Capture capture;
    service_.reply("/promotions.json", c.body, c.status);
    fetchAndSettle();
    game_.runner().frames(10);
    EXPECT_FALSE(fs::exists(game_.cache().indexPath()));
    EXPECT_TRUE(!game_.cache().dataItem || game_.cache().dataItem->_userDB.empty());
    // Turned into a std::string because comparing two const char* would compare addresses and not
    // text.
    if (std::string(c.what) == "no picture") {
      EXPECT_TRUE(capture.has(kGifDecodeErrorLog));
      EXPECT_TRUE(capture.contains(kGifLoadErrorLog));
      EXPECT_TRUE(capture.contains(kPromotionNoPictureLog));
    }
  }
}

TEST_F(PromotionTest, GifFromThePackagedAssetsStaysInsideThatFolder) {
  TempFolder assets("brim-assets");
  fs::create_directories(assets.path() / "promo");
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // anything reads it.
  std::ofstream(assets.path() / "promo" / "local.gif", std::ios::binary) << numberedGif(4);
  // A real GIF with the same content as the accepted one, so the absolute path is turned down for
  // where it points and not for what the file holds.
  std::ofstream(temp_.path() / "outside.gif", std::ios::binary) << numberedGif(4);
  files::setAssetsFolder(assets.path());
  const std::string outside = (temp_.path() / "outside.gif").string();
  struct Case {
    std::string video;
    bool cached;
  };
  log::Capture capture;
  int n = 0;
  for (const Case& c : {Case{"promo/local.gif", true}, Case{outside, false}, Case{"../outside.gif", false},
                        Case{"promo/../../outside.gif", false}, Case{"file:///" + outside, false}}) {
    SCOPED_TRACE(c.video);
    // Each case has its own id, "local0", "local1" and so on. With a shared id, the entry cached
    // by the first case would make the lookup true for the rest.
    std::string id = "local" + std::to_string(n++);
    promotion()->SetData(entry(id, c.video, "gif"));
    settle();
    EXPECT_EQ(game_.cache().IsDataExists(id), c.cached);
  }
  EXPECT_TRUE(capture.contains("leaves the assets folder"));
  EXPECT_EQ(assetPathFor("/a", "b/c.gif").value_or(""), "/a/b/c.gif");
  // An empty name gives no path at all, not the folder itself.
  EXPECT_FALSE(assetPathFor("/a", ""));
}

TEST_F(PromotionTest, ShowTaskWaitsForTheEntryListThenOpensThePopup) {
  Entity* popupEntity = game_.engine().create("PromotionPopUp");
  auto* popup = popupEntity->add<PromotionPopUp>();
  popupEntity->setActive(false);
  promotion()->promotionPopUp = popup;
  // No list and an empty list are different states here: the optional has no value until something
  // loads or creates the list, and that is what the task started by Show() waits for.
  EXPECT_FALSE(game_.cache().dataItem);
  promotion()->Show();
  game_.runner().frames(20);
  EXPECT_EQ(popup->dataCount, 0);
  // A fresh install: the lookup leaves an empty list, which ends the wait; nothing is shown.
  EXPECT_FALSE(game_.cache().IsDataExists("a"));
  EXPECT_TRUE(game_.cache().dataItem);
  game_.runner().frames(2);
  EXPECT_FALSE(popupEntity->activeSelf());
}

TEST_F(PromotionTest, IndexReadingKeepsCompleteEntriesOnly) {
  SaveLoad& cache = game_.cache();
  {
    log::Capture capture;
    cache.Init();
    EXPECT_TRUE(capture.has(kIndexMissingLog));
    EXPECT_FALSE(cache.dataItem);
  }
  // "Folder x" exists and "Folder y" is never made, so the entries "gif" and "gone" differ only in
  // whether their folder is there.
  fs::create_directories(temp_.path() / "data" / "Folder x");
  std::ofstream(temp_.path() / "data" / "still.png", std::ios::binary) << stillPng(Color{0, 0, 1, 1});
  AllDataItems items;
  auto add = [&](std::string id, std::string type, std::string image, std::string folder) {
    UserDB e;
    e.id = id;
    e.imagePath = std::move(image);
    e.gifDirectories = std::move(folder);
    e.data = entry(id, "v", type);
    items._userDB.push_back(e);
  };
  const std::string data = (temp_.path() / "data").string();
  add("still", "image", data + "/still.png", "");
  add("half-still", "image", "", "");
  add("gif", "gif", "", data + "/Folder x");
  add("half-gif", "gif", "", "");
  add("gone", "gif", "", data + "/Folder y");
  add("still", "image", data + "/still.png", "");  // a repeated id
  ASSERT_TRUE(files::writeText(cache.indexPath(), toJson(items) + "\n"));
  log::Capture capture;
  cache.Init();
  ASSERT_TRUE(cache.dataItem);
  std::vector<std::string> ids;
  for (auto& e : cache.dataItem->_userDB) ids.push_back(e.id);
  // Of the six entries, the two without a path, the one whose folder is gone and the second
  // "still" are dropped. The two left keep their order from the file.
  EXPECT_EQ(ids, (std::vector<std::string>{"still", "gif"}));
  EXPECT_TRUE(capture.has(std::string(kEntryIncompleteLog) + "half-gif"));

  // Not an index: absent; the root without "_userDB": an empty list.
  for (auto [text, present] : {std::pair{"{\"_userDB\":[{\"id\":3}]}", false}, {"garbage", false},
                               {"{}", true}, {"", false}}) {
    ASSERT_TRUE(files::writeText(cache.indexPath(), text));
    // The case that gives a list comes before the blank one, so Load() must also drop a list it
    // already holds when the file turns out unusable.
    cache.Load();
    EXPECT_EQ(cache.dataItem.has_value(), present) << text;
  }
  // The last case left no list, so this also shows that saving an entry starts a new one and
  // writes it out.
  cache.SaveFile(entry("n", "v", "image"));
  EXPECT_EQ(parseCacheIndex(indexText())->_userDB.size(), 1u);
}

TEST_F(PromotionTest, SavesWithinOneSecondGetTheirOwnNames) {
  using namespace std::chrono;
  // Cut to whole seconds, since the names have no finer part. The clock then stands still, so the
  // six names below are asked for at the same moment.
  const auto at = time_point_cast<seconds>(system_clock::now());
  device::setClockOverride(at);
  auto text = [](system_clock::time_point t) {
    std::tm l = device::localDate(t);
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d", l.tm_year + 1900, l.tm_mon + 1,
                  l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec);
    return std::string(buf);
  };
  // A picture left by an earlier run under this second's name is not overwritten.
  fs::create_directories(temp_.path() / "data");
  std::ofstream(temp_.path() / "data" / ("screen_" + text(at) + ".png")) << "x";
  SaveLoad& cache = game_.cache();
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(cache.GetFileName());
  for (int i = 0; i < 3; ++i) names.push_back(cache.GetFolderName());
  device::setClockOverride(std::nullopt);
  // The first picture name is one second on because the file above holds the current one. The next
  // two move on again although nothing was written under the earlier names. Folder names start at
  // the current second, so the picture names do not use up theirs.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "screen_" + text(at + seconds(1)) + ".png", "screen_" + text(at + seconds(2)) + ".png",
                       "screen_" + text(at + seconds(3)) + ".png", "Folder " + text(at),
                       "Folder " + text(at + seconds(1)), "Folder " + text(at + seconds(2))}));
}

// The still-image queue.
class ImageQueueTest : public PromotionTest {
 protected:
  std::shared_ptr<RemoteImageResource> resource(const std::string& name, std::vector<std::string>* done = nullptr) {
    // The handler notes how many requests the service has seen when it runs, as in "2.png@2". It
    // keeps the bare pointer, so the vector must outlive the resource. It also expects a valid
    // texture, so being called after a failed download would fail the test.
    return RemoteImageResource::create(service_.url("/" + name), [this, name, done](RemoteImageResource& r) {
      EXPECT_TRUE(r.texture.valid()) << name;
      EXPECT_FALSE(r.isDownloading);
      if (done) done->push_back(name + "@" + std::to_string(service_.order().size()));
    });
  }
  bool idle() {
    auto* m = RemoteImageResourceManager::SharedManager();
    // The queue may not exist yet, so it is tested before it is asked whether it is empty.
    return !m->runnerRunning() && (!m->downloadQueue || m->downloadQueue->empty());
  }
};

TEST_F(ImageQueueTest, DownloadsOneAfterAnotherEachHandlerBeforeTheNext) {
  for (const char* n : {"1.png", "2.png", "3.png"}) service_.reply(std::string("/") + n, stillPng(Color{1, 1, 0, 1}));
  std::vector<std::string> done;
  auto a = resource("1.png", &done), b = resource("2.png", &done), c = resource("3.png", &done);
  a->Start();
  EXPECT_TRUE(RemoteImageResourceManager::SharedManager()->runnerRunning());
  b->Start();
  c->Start();
  // No frame has run since the first Start(), and the resource the runner begins with still counts
  // in the queue.
  EXPECT_EQ(RemoteImageResourceManager::SharedManager()->downloadQueue->size(), 3u);
  ASSERT_TRUE(game_.until([&] { return done.size() == 3 && idle(); }));
  // Each handler ran while the service had seen only its own request and those before it.
  EXPECT_EQ(done, (std::vector<std::string>{"1.png@1", "2.png@2", "3.png@3"}));
  ASSERT_TRUE(a->sprite);
  EXPECT_EQ(a->sprite->rect.w, 6);
  EXPECT_EQ(a->sprite->pivot, (Vec2{0.5f, 0.5f}));

  // A completed resource hands out its sprite without downloading again; a texture alone makes one.
  int sprites = 0;
  a->GetSprite([&](const Sprite&) { ++sprites; });
  // With the sprite gone but the texture kept, GetSprite has to build a new sprite. The comparison
  // adds 1 only if that sprite uses the same texture, so a total of 2 means both calls answered.
  b->sprite.reset();
  b->GetSprite([&](const Sprite& s) { sprites += s.texture.id() == b->texture.id(); });
  game_.runner().frames(5);
  EXPECT_EQ(sprites, 2);
  EXPECT_EQ(service_.order().size(), 3u);
  a->Dealloc();
  EXPECT_FALSE(a->texture.valid());
  EXPECT_FALSE(a->sprite);
}

TEST_F(ImageQueueTest, AResourceThatFailedTwiceIsNotStartedAgain) {
  log::Capture capture;
  auto r = resource("missing.png");
  for (int attempt = 1; attempt <= 3; ++attempt) {
    r->Start();
    ASSERT_TRUE(game_.until([&] { return idle(); }));
  }
  EXPECT_EQ(service_.hits("/missing.png"), 2);
  // The third Start() still raises the count to 3 but sends no request, which is why the service
  // saw only 2.
  EXPECT_EQ(r->currentLoadAttempts, 3);
  EXPECT_FALSE(r->texture.valid());
  EXPECT_TRUE(capture.contains("Could not download from: " + service_.url("/missing.png") + " Error: "));
}

TEST_F(ImageQueueTest, CancellingInAnyPositionKeepsTheRestGoing) {
  struct Case {
    const char* what;
    int cancel;  // 0, 1, 2: that resource; 3: all
    std::vector<std::string> downloaded;
  };
  for (const Case& c : {Case{"the running first", 0, {"b", "c", "d"}}, Case{"the middle", 1, {"a", "c", "d"}},
                        Case{"the last", 2, {"a", "b", "d"}}, Case{"all", 3, {"d"}}}) {
    SCOPED_TRACE(c.what);
    RemoteImageResourceManager::CancelAllDownloads();
    std::string png = stillPng(Color{0, 1, 1, 1});
    // The tag gives each case its own addresses, such as "/a0" and "/a1", so the replies of one
    // case are not mixed with those of another.
    std::string tag = std::to_string(c.cancel);
    service_.reply("/a" + tag, png, 200, /*chunkDelayMs=*/20);  // slow: still running when cancelled
    for (const char* n : {"b", "c", "d"}) service_.reply("/" + std::string(n) + tag, png);
    // Declared before the resources, so it is destroyed after them; their handlers hold a
    // reference to it.
    std::vector<std::string> done;
    std::vector<std::shared_ptr<RemoteImageResource>> rs;
    for (const char* n : {"a", "b", "c"}) {
      std::string name = n;
      rs.push_back(RemoteImageResource::create(service_.url("/" + name + tag),
                                               [&done, name](RemoteImageResource&) { done.push_back(name); }));
      rs.back()->Start();
    }
    game_.runner().frames(3);
    // Cancelling the first resource only tests what it should if that download is really under way
    // by now.
    ASSERT_TRUE(rs[0]->isDownloading);
    if (c.cancel == 3) {
      RemoteImageResourceManager::CancelAllDownloads();
      // The flag must fall within the call itself, with no frame in between.
      EXPECT_FALSE(rs[0]->isDownloading);
    } else {
      rs[c.cancel]->Cancel();
    }
    // Added right after the cancel: picked up by the one runner, after the others.
    auto d = RemoteImageResource::create(service_.url("/d" + tag), [&](RemoteImageResource&) { done.push_back("d"); });
    d->Start();
    ASSERT_TRUE(game_.until([&] { return idle() && done.size() == c.downloaded.size(); }));
    // A few more frames give a cancelled download the chance to call its handler late, which would
    // then show up in done.
    game_.runner().frames(5);
    EXPECT_EQ(done, c.downloaded);
  }
}

// The popup.
class PopupTest : public PromotionTest {
 protected:
  void SetUp() override {
    // The base sets the service URL and the random seed, so it has to run as well.
    PromotionTest::SetUp();
    Engine& e = game_.engine();
    popupEntity_ = e.create("PromotionPopUp");
    popup_ = popupEntity_->add<PromotionPopUp>();
    popup_->messageText = e.create("Message", popupEntity_)->add<Label>();
    popup_->_rawImage = e.create("Picture", popupEntity_)->add<PictureArea>();
    popup_->playButton = e.create("Play", popupEntity_)->add<Button>();
    popupEntity_->setActive(false);
    // Records the link instead of opening it, and returns true as for a link that was opened. The
    // view is copied into a string, so it need not outlive the call.
    device::setOpenUrlHook([this](std::string_view url) {
      opened_.emplace_back(url);
      return true;
    });
  }
  // Caches still images of the given colours as entries "s0", "s1", ...
  void cacheStills(const std::vector<Color>& colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const std::string index = std::to_string(i);
      std::string id = "s" + index;
      // SaveFile makes the entry and SaveImg then finds it by id to add the picture, so the order
      // matters.
      game_.cache().SaveFile(entry(id, "v", "image", "https://example.com/" + id));
      game_.cache().SaveImg(Texture::fromEncoded(stillPng(colours[i])), id);
    }
    game_.runner().frames(5);
  }
  void cacheGif(const std::string& id, int frames) {
    auto gif = decodeGif(numberedGif(frames));
    ASSERT_TRUE(gif);
    game_.cache().SaveGifImage(gif->frames, entry(id, "v", "gif", "https://example.com/" + id));
    // The wait grows with the number of frames; the tests need the frame folder to be in the index
    // list when this returns.
    game_.runner().frames(frames + 5);
  }

  Entity* popupEntity_ = nullptr;
  PromotionPopUp* popup_ = nullptr;
  std::vector<std::string> opened_;
};

TEST_F(PopupTest, PicksAmongCachedEntriesAndShowsTheMatchingHeading) {
  std::vector<Color> colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  cacheStills(colours);
  popup_->Show();
  EXPECT_EQ(popup_->dataCount, 3);
  EXPECT_TRUE(popupEntity_->activeSelf());
  std::set<std::string> seen;
  // With three equally likely entries, the chance that 40 picks miss one of them is about 3 *
  // (2/3)^40, less than one in a million.
  for (int i = 0; i < 40; ++i) {
    popup_->ChangePromotion();
    const std::string heading = popup_->messageText->text();
    // The last character of a heading such as "Play s2" is the entry's number, which works for up
    // to ten entries. Picture, link and heading must then all belong to that one entry.
    int index = heading.back() - '0';
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 3);
    EXPECT_EQ(popup_->_rawImage->texture().pixel(1, 1), colours[index]) << heading;
    EXPECT_EQ(popup_->link, "https://example.com/s" + std::to_string(index));
    seen.insert(heading);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PopupTest, OneEntryIsAlwaysTheOneShownAndAnEmptyCacheShowsNothing) {
  game_.cache().IsDataExists("none");  // an empty list
  popup_->Show();
  EXPECT_FALSE(popupEntity_->activeSelf());
  cacheStills({{1, 0, 1, 1}});
  popup_->Show();
  for (int i = 0; i < 5; ++i) {
    popup_->ChangePromotion();
    EXPECT_EQ(popup_->messageText->text(), "Play s0");
  }
}

TEST_F(PopupTest, GifShowsOnlyWhereLevelCompOrHideBannerExists) {
  cacheGif("g", 10);
  ASSERT_FALSE(game_.cache().dataItem->_userDB[0].gifDirectories.empty());
  for (const char* marker : {"", "LevelComp", "HideBanner"}) {
    SCOPED_TRACE(marker);
    // Hides the popup and empties the picture, so what is seen afterwards comes from this turn and
    // not from the one before.
    popupEntity_->setActive(false);
    popup_->_rawImage->clear();
    // The empty marker creates nothing and stands for a scene with neither object.
    Entity* m = *marker ? game_.engine().create(marker) : nullptr;
    popup_->Show();
    EXPECT_EQ(popup_->messageText->text(), "Play g");  // set before the frames arrive
    game_.runner().frames(20);
    EXPECT_EQ(popupEntity_->activeSelf(), m != nullptr);
    EXPECT_EQ(popup_->_rawImage->texture().valid(), m != nullptr);
    if (m) game_.engine().destroy(m);
    game_.runner().frame();
  }
}

TEST_F(PopupTest, FramesOfAnEarlierPickDoNotReplaceTheEntryShown) {
  cacheGif("g", 6);
  cacheStills({{1, 0, 0, 1}});
  game_.engine().create("LevelComp");
  popup_->Show();
  auto pick = [&](const std::string& heading) {
    // Picks are random, so it tries up to 100 times. No frame runs in between, so the GIF's frames
    // are still on their way when the still is picked.
    for (int i = 0; i < 100 && popup_->messageText->text() != heading; ++i) popup_->ChangePromotion();
    return popup_->messageText->text() == heading;
  };
  ASSERT_TRUE(pick("Play g"));   // its frames load over the next frames ...
  ASSERT_TRUE(pick("Play s0"));  // ... but the still is what is shown now
  game_.runner().frames(30);
  EXPECT_EQ(popup_->_rawImage->texture().pixel(1, 1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(popup_->link, "https://example.com/s0");
}

TEST_F(PopupTest, GifPlaysInALoopAtItsDelay) {
  cacheGif("g", 10);
  game_.engine().create("LevelComp");
  popup_->Show();
  ASSERT_TRUE(game_.until([&] { return popup_->_rawImage->texture().valid(); }));
  auto palette = testPalette(10);
  auto frameShown = [&] {
    Color c = popup_->_rawImage->texture().pixel(0, 0);
    for (int i = 0; i < 10; ++i)
      if (std::abs(c.r - palette[i].r) < 0.01f && std::abs(c.g - palette[i].g) < 0.01f) return i;
    // No match gives -1, which is recorded like a frame number and so fails the comparison below.
    return -1;
  };
  std::vector<int> shown;
  for (int f = 0; f < 150; ++f) {  // 2.5 s of game time
    int now = frameShown();
    if (shown.empty() || shown.back() != now) shown.push_back(now);
    game_.runner().frame();
  }
  // 21 entries mean 20 changes within 2.5 s, so a delay above 0.125 s would fail. They cover two
  // full rounds of the ten frames and the start of a third.
  ASSERT_GE(shown.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(shown[i], static_cast<int>(i % 10)) << i;
  popupEntity_->setActive(false);  // hidden: playback stops
  std::uint64_t last = popup_->_rawImage->texture().id();
  game_.runner().frames(30);
  EXPECT_EQ(popup_->_rawImage->texture().id(), last);
}

TEST_F(PopupTest, PlayButtonOpensTheLastEntrysWebLinkOnly) {
  game_.cache().SaveFile(entry("one", "v", "image", "https://example.com/one"));
  game_.cache().SaveFile(entry("two", "v", "image", "https://example.com/two"));
  game_.cache().SaveFile(entry("bad", "v", "image", "file:///etc/passwd"));
  popup_->Show();
  // Two changes: the button opens only what the second showed.
  popup_->SetData(game_.cache().dataItem->_userDB[0].data);
  popup_->SetData(game_.cache().dataItem->_userDB[1].data);
  // Each SetData must replace the listener of the one before. If they piled up, one click would
  // open several links.
  EXPECT_EQ(popup_->playButton->listenerCount(), 1u);
  log::Capture capture;
  popup_->playButton->click();
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.com/two"}));
  EXPECT_TRUE(capture.has(kPlayClickLog));
  for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "httpx://a", ""}) {
    popup_->SetData(entry("x", "v", "image", link));
    popup_->playButton->click();
  }
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_TRUE(capture.contains(kPlayLinkRefusedLog));
}

}  // namespace
