// Fetching a model from a hub: a loopback HTTP server plays the hub (revision listing,
// redirect to a content host, range requests), with faults injected per test.
#include "dense/model_store.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "dense/testdata/tiny_models.h"
#include "util/error.h"

namespace zephol::dense {
namespace {

// Returns the first word of a command's output: sha256sum prints the digest and then the file
// name, git hash-object the id and a newline. Taking the hub's digests from outside tools keeps
// them independent of the code under test. A non-zero exit code marks the test as failed but does
// not stop it.
std::string tool_output(const std::vector<std::string>& argv) {
  auto r = run_process(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out.substr(0, r.out.find_first_of(" \n"));
}

// A fake hub serving one model folder for any repository and revision.
class FakeHub {
 public:
  // Reads every file into memory and lists .json files as small ones with a git blob id and the
  // others as LFS files with a SHA-256, so both ways of checking are used. The constructor returns
  // only once the server is running, so a test can send requests at once.
  explicit FakeHub(const stdfs::path& folder) {
    for (auto& entry : stdfs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      files_[name] = *read_file(entry.path());
      json item = {{"type", "file"}, {"path", name}, {"size", files_[name].size()}};
      if (name.ends_with(".json")) {
        item["oid"] = tool_output({"git", "hash-object", entry.path().string()});
      } else {
        // Matches no content, so a download passes only if the digest is taken from the "lfs"
        // object.
        item["oid"] = "0000";
        item["lfs"] = {{"oid", tool_output({"sha256sum", entry.path().string()})},
                       {"size", files_[name].size()}};
      }
      listing_.push_back(item);
    }
    // The first group may contain slashes, as repository names do; the second matches a commit id
    // as well as "main".
    server_.Get(R"(/api/models/(.+)/tree/([0-9a-z]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu_);
      ++requests_;
      if (req.matches[2] != revision_) {
        res.status = 404;
        return;
      }
      res.set_content(listing_.dump(), "application/json");
    });
    server_.Get(R"(/(.+)/resolve/([0-9a-z]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu_);
      ++requests_;
      // The revision is recorded and not compared, so a test can see which name the client used.
      resolved_.push_back(std::string(req.matches[2]) + "/" + std::string(req.matches[3]));
      // The client must follow this and send its Range header along, because only the content
      // route below serves bytes and notes ranges.
      res.set_redirect("/content/" + std::string(req.matches[3]));
    });
    server_.Get(R"(/content/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu_);
      ++requests_;
      const std::string name = req.matches[1];
      if (!files_.count(name)) {
        res.status = 404;
        return;
      }
      if (req.has_header("Range")) ranges_.push_back(name + " " + req.get_header_value("Range"));
      // A copy, so that tampering leaves files_ as it is. The provider below holds its own copy
      // too, since it runs after this handler has returned and released the lock.
      std::string body = files_[name];
      // XOR with a non-zero value always changes the byte and leaves the length alone, so only a
      // checksum can notice it.
      if (tamper_ == name) body[body.size() / 2] ^= 0x5a;
      const bool cut = cut_ == name;
      // Cleared at once, so a single request is cut and the next attempt gets the rest.
      if (cut) cut_.clear();
      // For a range request httplib calls the provider with the offset and length of that range,
      // so the same lambda serves whole and resumed downloads.
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // An interrupted transfer: half of what was asked, then the
                                 // connection drops.
                                 if (cut) {
                                   sink.write(body.data() + offset, length / 2);
                                   return false;
                                 }
                                 sink.write(body.data() + offset, length);
                                 return true;
                               });
    });
    // The system picks a free port, so tests running side by side do not collide. Binding before
    // the thread starts means that port_ is already set when url() is first called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FakeHub() {
    // stop() makes listen_after_bind return. It has to come before the join, which would otherwise
    // wait for ever.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // revision_ starts empty and the route needs at least one character, so every listing request
  // gets a 404 until this is called.
  void set_revision(const std::string& r) { std::lock_guard<std::mutex> l(mu_); revision_ = r; }
  void cut_next(const std::string& name) { std::lock_guard<std::mutex> l(mu_); cut_ = name; }
  // Unlike a cut, this lasts for every request until another name is set; an empty name ends it,
  // as no file is called that.
  void tamper(const std::string& name) { std::lock_guard<std::mutex> l(mu_); tamper_ = name; }
  // Lists a file with this digest and size, whatever it holds.
  void relist(const std::string& name, const std::string& sha256, int64_t size) {
    std::lock_guard<std::mutex> l(mu_);
    for (auto& item : listing_)
      if (item["path"] == name) item["lfs"] = {{"oid", sha256}, {"size", size}};
  }
  // The content route goes on serving the file, so a failure after this call comes from the
  // listing alone.
  void drop_from_listing(const std::string& name) {
    std::lock_guard<std::mutex> l(mu_);
    json kept = json::array();
    for (auto& item : listing_) if (item["path"] != name) kept.push_back(item);
    listing_ = kept;
  }
  // Counts listing, redirect and content requests alike, so one downloaded file adds two.
  int requests() { std::lock_guard<std::mutex> l(mu_); return requests_; }
  std::vector<std::string> ranges() { std::lock_guard<std::mutex> l(mu_); return ranges_; }
  // "<revision>/<file>" of every download address asked for.
  std::vector<std::string> resolved() { std::lock_guard<std::mutex> l(mu_); return resolved_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards the fields that the server's threads and the test both use, from files_ down to
  // resolved_.
  std::mutex mu_;
  std::map<std::string, std::string> files_;
  json listing_ = json::array();
  std::string revision_, cut_, tamper_;
  int requests_ = 0;
  std::vector<std::string> ranges_, resolved_;
};

// Gives each test an empty cache folder and its own hub, with the environment pointing at both.
// The hub serves the tiny "xlmr" model under the revision of the max model, so a test of another
// model must call set_revision first.
class ModelDownload : public TinyModels {
 protected:
  // ZEPHOL_MODEL_DIR is cleared because model_folder would prefer it to the cache.
  // ZEPHOL_MODEL_HUB_URL wins over HF_ENDPOINT and HF_HUB_OFFLINE, so those two cannot disturb the
  // tests if the caller has them set.
  void SetUp() override {
    hub_ = std::make_unique<FakeHub>(dir_->path() / "xlmr");
    hub_->set_revision(find_model_source(kMaxRecallModel)->revision);
    ::unsetenv("ZEPHOL_MODEL_DIR");
    ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    ::setenv("ZEPHOL_MODEL_HUB_URL", hub_->url().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("ZEPHOL_MODEL_HUB_URL");
  }
  // Spells the path out instead of asking model_folder, so the tests also hold the cache layout
  // fixed.
  stdfs::path folder() const {
    return cache_.path() / "zephol" / "models" / kMaxRecallModel / find_model_source(kMaxRecallModel)->revision;
  }
  // Loads a known model through the hub, the tiny model standing in for its files: the
  // pins of the real weights are left out for the model the hub serves here (the tests
  // of the pins load by name, pins included).
  std::unique_ptr<EmbeddingModel> load(const char* name = kMaxRecallModel) {
    // A copy, because the table of known models is constant and shared by all tests.
    ModelSource source = *find_model_source(name);
    if (std::string(name) == kMaxRecallModel) source.pinned.clear();
    return load_source(source);
  }
  std::unique_ptr<EmbeddingModel> load_source(const ModelSource& source) {
    return load_model_from_source(source, [this](const std::string& line) { progress_.push_back(line); });
  }
  // Each call is a new attempt against the hub and the cache as they then are. Success gives
  // "(loaded)", so a search for an expected error text fails with something readable; exceptions
  // other than Error are not caught and fail the test.
  std::string load_error(const char* name = kMaxRecallModel) {
    try {
      load(name);
    } catch (const Error& e) {
      return e.what();
    }
    return "(loaded)";
  }
  std::string source_error(const ModelSource& source) {
    try {
      load_source(source);
    } catch (const Error& e) {
      return e.what();
    }
    return "(loaded)";
  }
  // The max model's source with every file of the tiny model pinned as it is.
  ModelSource pinned_to_tiny_files() const {
    ModelSource source = *find_model_source(kMaxRecallModel);
    source.pinned.clear();
    for (auto& entry : stdfs::directory_iterator(dir_->path() / "xlmr")) {
      const auto& path = entry.path();
      // Every file gets both digests, so the check for "main" finds whichever kind the listing
      // uses. The hub's digests come from git and sha256sum, so a match also tests sha256_file and
      // git_blob_id_file against those tools.
      source.pinned[path.filename().string()] = {sha256_file(path),
                                                 static_cast<int64_t>(stdfs::file_size(path)),
                                                 git_blob_id_file(path)};
    }
    return source;
  }

  testing::TempDir cache_;
  std::unique_ptr<FakeHub> hub_;
  // Collects the lines of every load in a test, in order; it is not emptied between loads.
  std::vector<std::string> progress_;
};

TEST_F(ModelDownload, FetchesVerifiesAndThenLoadsFromTheCache) {
  auto model = load();
  // The vectors must be exactly those of the same model loaded from its own folder.
  EXPECT_EQ(model->encode({"Hello world"}), TinyModels::load("xlmr")->encode({"Hello world"}));
  for (const char* f : {"config.json", "sentencepiece.bpe.model", "model.safetensors"})
    EXPECT_EQ(read_file(folder() / f), read_file(dir_->path() / "xlmr" / f)) << f;
  for (auto& entry : stdfs::directory_iterator(folder()))
    EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
  bool reported = false;
  // find() == 0 asks for a line that begins with this text. The 100% comes from the last piece,
  // when have reaches the full size and the step is 10.
  for (auto& line : progress_) reported |= line.find("downloading " + std::string(kMaxRecallModel) + "/model.safetensors: 100%") == 0;
  EXPECT_TRUE(reported);

  // With all required files present, fetch_model_files returns before it asks for a listing, so
  // even that request must not show up.
  const int requests = hub_->requests();
  load();
  EXPECT_EQ(hub_->requests(), requests) << "a cached model is not fetched again";

  // A cached file damaged afterwards fails the load with a way out.
  stdfs::resize_file(folder() / "model.safetensors", 1000);
  // The cache is checked for presence only, so the shortened file is not fetched again and it is
  // the load itself that must fail.
  EXPECT_NE(load_error().find("(delete " + folder().string() + " to download the model again)"),
            std::string::npos) << load_error();
}

TEST_F(ModelDownload, InterruptedDownloadResumesWhereItStopped) {
  hub_->cut_next("model.safetensors");
  EXPECT_NE(load_error().find("resumes on the next attempt"), std::string::npos);
  const auto part = folder() / "model.safetensors.part";
  // An assertion that ends the test here, because file_size on a missing file would throw.
  ASSERT_TRUE(stdfs::exists(part));
  const auto have = stdfs::file_size(part);
  EXPECT_GT(have, 0u);
  EXPECT_FALSE(stdfs::exists(folder() / "model.safetensors"));

  auto model = load();
  // Exactly one range request in both attempts: the first had nothing to resume, and in the second
  // only the weights had a .part file. The range starts at the number of bytes already on disk.
  EXPECT_EQ(hub_->ranges(), std::vector<std::string>{"model.safetensors bytes=" + std::to_string(have) + "-"});
  EXPECT_EQ(read_file(folder() / "model.safetensors"), read_file(dir_->path() / "xlmr" / "model.safetensors"));
  EXPECT_EQ(model->encode({"Hello world"}), TinyModels::load("xlmr")->encode({"Hello world"}));
}

TEST_F(ModelDownload, CorruptDownloadIsDiscardedNotStored) {
  // One small file and one large one, so both the git blob id and the SHA-256 branch of verify
  // have to catch the changed byte.
  for (const char* file : {"config.json", "model.safetensors"}) {
    hub_->tamper(file);
    EXPECT_NE(load_error().find(std::string(file) + " is corrupt (checksum mismatch)"), std::string::npos) << file;
    EXPECT_FALSE(stdfs::exists(folder() / file)) << file;
    EXPECT_FALSE(stdfs::exists(folder() / (std::string(file) + ".part"))) << file;
    hub_->tamper("");
  }
  // Nothing left behind by the failed attempts may keep a later one from succeeding.
  EXPECT_NO_THROW(load());
}

TEST_F(ModelDownload, HubFailuresGiveClearErrors) {
  // Differs from the pinned revision and from "main", so both listing requests get a 404 and the
  // fallback fails as well.
  hub_->set_revision("0123abcd");
  EXPECT_NE(load_error().find("has no revision"), std::string::npos) << load_error();
  hub_->set_revision(find_model_source(kMaxRecallModel)->revision);

  // Done after the right revision is back, so the listing succeeds and the missing entry is the
  // only thing wrong.
  hub_->drop_from_listing("model.safetensors");
  EXPECT_NE(load_error().find("has no file model.safetensors"), std::string::npos) << load_error();

  ::setenv("ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9", 1);  // nothing listens on the discard port
  EXPECT_NE(load_error().find("cannot reach the model hub"), std::string::npos) << load_error();
  EXPECT_FALSE(stdfs::exists(folder() / "model.safetensors"));
}

// The max model's weights are pinned by digest and size: a listing that differs in either
// is refused before anything is fetched; one that matches both goes on to the download,
// whose bytes are then checked against the listing.
TEST_F(ModelDownload, MaxModelWeightsArePinnedByDigestAndSize) {
  // The digest and size are repeated here as literals, so a changed pin in the table has to be
  // changed in this test too.
  const PinnedFile pin = find_model_source(kMaxRecallModel)->pinned.at("model.safetensors");
  EXPECT_EQ(pin.sha256, "020afdebf2762b29fcaf286629a96c3b3b65af241f6a08226b1cfee60a21def6");
  EXPECT_EQ(pin.size, 2'239'611'368);
  auto by_name = [&] {
    try {
      EmbeddingModel::load(kMaxRecallModel, [](const std::string&) {});
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string("(loaded)");
  };
  // The hub still lists the tiny model's own digest at this point, so the digest comparison is the
  // one that refuses.
  EXPECT_NE(by_name().find("another checksum than the pinned one"), std::string::npos) << by_name();
  // The right digest with a wrong size gets past the digest comparison and must stop at the size.
  hub_->relist("model.safetensors", pin.sha256, 1000);
  EXPECT_NE(by_name().find("with 1000 bytes instead of the pinned 2239611368"), std::string::npos) << by_name();
  hub_->relist("model.safetensors", pin.sha256, pin.size);
  const std::string fetched = by_name();
  // The hub still sends the tiny model's bytes, far fewer than listed. The load must therefore
  // fail on the file itself, and a message without "pinned" shows that the listing was accepted.
  EXPECT_EQ(fetched.find("pinned"), std::string::npos) << fetched;
  EXPECT_NE(fetched.find("model.safetensors"), std::string::npos) << fetched;
  EXPECT_FALSE(stdfs::exists(folder() / "model.safetensors"));
}

// The standard model's weights are pinned by digest: weights the hub lists with any other
// digest (here the tiny model's) are not even fetched.
TEST_F(ModelDownload, WeightsThatDifferFromThePinnedDigestAreRefused) {
  // Needed because the fixture starts the hub with the max model's revision; otherwise this
  // model's listing would be a 404 and the pins would not be reached.
  hub_->set_revision(find_model_source(kDefaultModel)->revision);
  EXPECT_NE(load_error(kDefaultModel).find("another checksum than the pinned one"), std::string::npos)
      << load_error(kDefaultModel);
  const auto minilm = cache_.path() / "zephol" / "models" / kDefaultModel;
  EXPECT_FALSE(stdfs::exists(minilm / find_model_source(kDefaultModel)->revision / "model.safetensors"));
  // A .part file would show that a transfer had begun, so its absence is checked as well.
  EXPECT_FALSE(stdfs::exists(minilm / find_model_source(kDefaultModel)->revision / "model.safetensors.part"));
}

// A hub that keeps only branches serves the pinned bytes as "main": they are taken, into
// the pinned revision's folder, only when every file is pinned and matches its pin.
TEST_F(ModelDownload, MainRevisionIsTakenOnlyWhenEveryFileMatchesItsPin) {
  // The pinned commit now gets a 404, which sends fetch_model_files to its second listing request.
  hub_->set_revision("main");
  const ModelSource pinned = pinned_to_tiny_files();

  struct Case {
    const char* what;
    std::function<void(ModelSource&)> change;
    const char* error;  // nullptr: loads
  };
  // The case that loads must stay last: it fills the cache, and after it nothing would be fetched
  // or refused. Flipping the lowest bit of a digest's first character always gives another one,
  // for example '6' becomes '7'.
  const std::vector<Case> cases = {
      {"an unpinned file", [](ModelSource& s) { s.pinned.erase("config.json"); },
       "main revision's config.json cannot be checked against a pinned digest"},
      {"other weights", [](ModelSource& s) { s.pinned["model.safetensors"].sha256[0] ^= 1; },
       "model.safetensors with another checksum than the pinned one"},
      {"another small file", [](ModelSource& s) { s.pinned["config.json"].blob_id[0] ^= 1; },
       "config.json with another checksum than the pinned one"},
      {"a small file whose content is not the pinned one",
       [](ModelSource& s) { s.pinned["config.json"].sha256[0] ^= 1; },
       "config.json differs from the pinned file"},
      {"every file as pinned", [](ModelSource&) {}, nullptr},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy, so one altered pin does not carry over to the next.
    ModelSource source = pinned;
    c.change(source);
    const std::string got = source_error(source);
    if (c.error) {
      EXPECT_NE(got.find(c.error), std::string::npos) << c.what << ": " << got;
      // In the fourth case the listing agrees and config.json is really downloaded before its
      // SHA-256 is found to differ. It comes first in required_files, so the weights are not
      // reached.
      EXPECT_FALSE(stdfs::exists(folder() / "model.safetensors")) << c.what;
      EXPECT_FALSE(stdfs::exists(folder() / "config.json")) << c.what;
    } else {
      EXPECT_EQ(got, "(loaded)") << c.what;
    }
  }
  EXPECT_EQ(read_file(folder() / "model.safetensors"), read_file(dir_->path() / "xlmr" / "model.safetensors"));
  // Every download used the name "main", while the files compared above lie in the folder named
  // after the pinned revision.
  for (const auto& asked : hub_->resolved()) EXPECT_TRUE(asked.starts_with("main/")) << asked;
  bool said = false;
  for (const auto& line : progress_) said |= line.find("serves " + std::string(kMaxRecallModel) + " as main") != std::string::npos;
  EXPECT_TRUE(said);
}

// The hub's address and offline switch come from the variables the hub's own client reads.
TEST(ModelHubAddress, FollowsTheEnvironment) {
  // A nullptr means that the variable is unset for that case; want is the exact address, and empty
  // means that nothing may be downloaded.
  struct Case {
    const char* zephol;
    const char* endpoint;
    const char* offline;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"http://mirror.invalid/", nullptr, nullptr, "http://mirror.invalid"},
      {nullptr, "http://endpoint.invalid//", nullptr, "http://endpoint.invalid"},
      {"http://mirror.invalid", "http://endpoint.invalid", nullptr, "http://mirror.invalid"},
      {nullptr, "http://endpoint.invalid", "1", ""},
      {nullptr, "http://endpoint.invalid", "0", "http://endpoint.invalid"},
  };
  for (const auto& c : cases) {
    // Unsetting on nullptr keeps values from an earlier case, or from the caller's environment,
    // out of this one.
    auto set = [](const char* name, const char* value) {
      if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    };
    set("ZEPHOL_MODEL_HUB_URL", c.zephol);
    set("HF_ENDPOINT", c.endpoint);
    set("HF_HUB_OFFLINE", c.offline);
    EXPECT_EQ(model_hub_url(), c.want) << (c.zephol ? c.zephol : "-") << " " << (c.endpoint ? c.endpoint : "-");
  }
  for (const char* name : {"ZEPHOL_MODEL_HUB_URL", "HF_ENDPOINT", "HF_HUB_OFFLINE"}) ::unsetenv(name);
  // With all three variables unset the built-in public address is what remains.
  EXPECT_FALSE(model_hub_url().empty());
}

}  // namespace
}  // namespace zephol::dense
