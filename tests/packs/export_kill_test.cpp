// pack.export of the real engine, SIGKILLed while it writes: over an existing out_path and
// into the packs folder. The file under a pack's final name is always a complete, sealed
// pack (the earlier one, or the new one when the kill came after its rename); what a
// killed export leaves is never listed, and the next export clears it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kSpace = "team";
constexpr int kEarlierDocuments = 5;
constexpr int kLaterDocuments = 4000;  // an export of this takes a moment to write

class PackExportKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    env_ = testing::engine_env(root_.path());
    ojson created = call("space.create", {{"space_id", kSpace}, {"name", "Team"}});
    ASSERT_TRUE(created.contains("result")) << created.dump();
    space_dir_ = created["result"]["path"].get<std::string>();
    add_documents(0, kEarlierDocuments);
  }

  // Head documents are read from the working tree: written straight into the space.
  void add_documents(int from, int to) {
    fs::create_directories(space_dir_ / "notes");
    for (int i = from; i < to; ++i) {
      write_file_atomic(space_dir_ / "notes" / ("n" + std::to_string(i) + ".md"),
                        "[[Entity " + std::to_string(i) + "]]\n>>type: concept\n>>about: item " +
                            std::to_string(i) + " of a large space\n\n[[Entity " +
                            std::to_string(i) + "]] → [[Entity " + std::to_string((i * 7) % to) +
                            "]]\n");
    }
  }

  // One request through a fresh bridge run to its end; its answer.
  ojson call(const std::string& method, const ojson& params) {
    return testing::bridge_once(env_, method, params);
  }

  // Starts pack.export in a bridge, waits until a temporary file appears in `dir`, and
  // kills the engine at once. True when the kill came while the export was writing
  // (the engine had not answered).
  bool kill_mid_export(const ojson& params, const fs::path& dir) {
    SpawnOptions opts;
    opts.env = env_;
    SpawnResult started = spawn_process({testing::built_binary("engine/zephol-sidecar").string()}, opts);
    EXPECT_EQ(started.error, 0);
    SpawnedProcess p = started.process;
    std::string line =
        dump_compact(ojson{{"id", 1}, {"method", "pack.export"}, {"params", params}}) + "\n";
    EXPECT_EQ(::write(p.stdin_fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    bool seen = false, answered = false;
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (!seen && !answered && Clock::now() < until) {
      seen = !temporaries(dir).empty();
      pollfd out{p.stdout_fd, POLLIN, 0};
      // Waits up to a millisecond for an answer between two looks at the folder.
      if (!seen && ::poll(&out, 1, 1) > 0) answered = true;
    }
    ::kill(p.pid, SIGKILL);
    int status = 0;
    ::waitpid(p.pid, &status, 0);
    for (int fd : {p.stdin_fd, p.stdout_fd, p.stderr_fd}) ::close(fd);
    return seen && !answered;
  }

  static std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (name.starts_with(".") && name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // The pack at `path` is sealed by this device and holds one of the wanted entity counts.
  void expect_whole_pack(const fs::path& path, std::initializer_list<int> counts) {
    ojson seal = call("pack.verify", {{"path", path.string()}});
    ASSERT_TRUE(seal.contains("result")) << seal.dump();
    EXPECT_EQ(seal["result"]["signed"], true) << path;
    EXPECT_EQ(seal["result"]["valid"], true) << path;
    ojson preview = call("pack.preview", {{"path", path.string()}});
    ASSERT_TRUE(preview.contains("result")) << preview.dump();
    int entities = preview["result"]["stats"]["entities"].get<int>();
    EXPECT_NE(std::find(counts.begin(), counts.end(), entities), counts.end()) << entities;
  }

  testing::TempDir root_;
  testing::EngineEnv env_;
  fs::path space_dir_;
};

TEST_F(PackExportKill, KilledExportLeavesTheEarlierPackAtOutPath) {
  const fs::path out = root_.path() / "shared" / "team.zepholpack";
  ojson first = call("pack.export", {{"space_id", kSpace}, {"out_path", out.string()}});
  ASSERT_TRUE(first.contains("result")) << first.dump();
  EXPECT_TRUE(temporaries(out.parent_path()).empty());
  expect_whole_pack(out, {kEarlierDocuments});

  add_documents(kEarlierDocuments, kLaterDocuments);
  EXPECT_TRUE(kill_mid_export({{"space_id", kSpace}, {"out_path", out.string()}}, out.parent_path()))
      << "the export ended before the kill";
  // The earlier pack, or (killed just after its rename) the whole new one: never a part.
  expect_whole_pack(out, {kEarlierDocuments, kLaterDocuments});
  for (const char* suffix : {"-journal", "-wal"})
    EXPECT_FALSE(fs::exists(out.string() + suffix)) << suffix;

  // The next export replaces it with the new pack, and clears what the killed one left.
  ojson again = call("pack.export", {{"space_id", kSpace}, {"out_path", out.string()}});
  ASSERT_TRUE(again.contains("result")) << again.dump();
  expect_whole_pack(out, {kLaterDocuments});
  EXPECT_EQ(temporaries(out.parent_path()), std::vector<std::string>{});
}

TEST_F(PackExportKill, KilledExportIntoThePacksFolderIsNeverListed) {
  add_documents(kEarlierDocuments, kLaterDocuments);
  const fs::path packs = root_.path() / "data" / "packs";
  fs::create_directories(packs);
  EXPECT_TRUE(kill_mid_export({{"space_id", kSpace}}, packs)) << "the export ended before the kill";

  ojson listed = call("pack.list", ojson::object());
  ASSERT_TRUE(listed.contains("result")) << listed.dump();
  for (const auto& pack : listed["result"]["packs"]) {
    EXPECT_FALSE(pack["filename"].get<std::string>().starts_with(".")) << pack.dump();
    expect_whole_pack(pack["path"].get<std::string>(), {kLaterDocuments});
  }
  EXPECT_LE(listed["result"]["packs"].size(), 1u);

  // A later export is listed, and clears what the killed one left.
  ojson exported = call("pack.export", {{"space_id", kSpace}});
  ASSERT_TRUE(exported.contains("result")) << exported.dump();
  EXPECT_EQ(temporaries(packs), std::vector<std::string>{});
  listed = call("pack.list", ojson::object());
  bool found = false;
  for (const auto& pack : listed["result"]["packs"])
    found = found || pack["path"] == exported["result"]["path"];
  EXPECT_TRUE(found) << listed.dump();
  expect_whole_pack(exported["result"]["path"].get<std::string>(), {kLaterDocuments});
}

}  // namespace
}  // namespace zephol
