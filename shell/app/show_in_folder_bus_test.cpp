// "Show in folder" asks the file manager on the session bus (the private bus this test
// program starts, see workspace_client_test.cpp). A stand-in owns
// org.freedesktop.FileManager1 there and records the calls.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/commands.h"
#include "app/show_in_folder.h"
#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;

// Both methods take an array of strings and one more string, the shape on_call unpacks. GDBus
// checks incoming calls against this description, so a call with other argument types gets an
// error reply and never reaches on_call.
constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

// Serves the interface from a thread with its own GLib context and loop, so a call can be answered
// while the test thread is inside show_in_folder. mu_ guards state_ and calls_, which both threads
// touch.
class FileManagerStandIn {
 public:
  FileManagerStandIn() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> l(mu_);
    // run() leaves kStarting once, on success or on failure, so owns_name() has its final answer
    // as soon as the object is built.
    cv_.wait(l, [this] { return state_ != State::kStarting; });
  }
  ~FileManagerStandIn() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owns_name() {
    std::lock_guard<std::mutex> l(mu_);
    return state_ == State::kOwned;
  }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> l(mu_);
    return calls_;
  }

 private:
  enum class State { kStarting, kOwned, kFailed };

  void settle(State s) {
    std::lock_guard<std::mutex> l(mu_);
    state_ = s;
    cv_.notify_all();
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                      gpointer self) {
    auto* me = static_cast<FileManagerStandIn*>(self);
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // The iterator is newly allocated and freed below; "&s" borrows the strings from params, so
    // those must not be freed.
    g_variant_get(params, "(as&s)", &uris, &startup);
    std::string line = method;
    const gchar* uri;
    while (g_variant_iter_next(uris, "&s", &uri)) line += std::string(" ") + uri;
    g_variant_iter_free(uris);
    {
      std::lock_guard<std::mutex> l(me->mu_);
      // Recorded before the reply goes out, so the line is in calls() by the time the caller's
      // D-Bus call returns.
      me->calls_.push_back(line);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  void run() {
    GMainContext* context = g_main_context_new();
    // Must precede the registration: GDBus delivers an object's calls to the context that was the
    // thread's default when it was registered.
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    // The object is in place before the name is requested, so whoever finds the name also finds
    // something answering at its path.
    bool ok =
        bus && node &&
        g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                          &vtable, this, nullptr, nullptr) > 0;
    if (ok) {
      // Asked not to queue, the bus answers a taken name with a code other than 1, which ends in
      // kFailed.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /*no queue*/),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      guint32 result = 0;
      if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
      }
      ok = result == 1;  // primary owner
    }
    loop_ = g_main_loop_new(context, FALSE);
    settle(ok ? State::kOwned : State::kFailed);
    if (ok) g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    if (node) g_dbus_node_info_unref(node);
    if (bus) g_object_unref(bus);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  State state_ = State::kStarting;
  std::vector<std::string> calls_;
};

TEST(ShowInFolderOverTheBus, TheFileManagerSelectsTheFileOrOpensTheFolder) {
  zephol::testing::TempDir dir, empty_bin;
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty_bin.path().c_str(), 1);  // xdg-open cannot be the one answering

  FileManagerStandIn file_manager;
  ASSERT_TRUE(file_manager.owns_name());
  const fs::path folder = dir.path() / "my packs";
  write_file_atomic(folder / "mind #1.zepholpack", "p");
  EXPECT_NO_THROW(show_in_folder((folder / "mind #1.zepholpack").string()));
  EXPECT_NO_THROW(show_in_folder(folder.string()));
  const std::string uri = "file://" + folder.string();
  auto escaped = [](std::string s) {
    // Only spaces are replaced, enough to turn "my packs" into "my%20packs". The "#" of the file
    // name is spelled %23 in the expectation, since a bare one would start a fragment.
    for (size_t i; (i = s.find(' ')) != std::string::npos;) s.replace(i, 1, "%20");
    return s;
  };
  EXPECT_EQ(file_manager.calls(),
            (std::vector<std::string>{"ShowItems " + escaped(uri) + "/mind%20%231.zepholpack",
                                      "ShowFolders " + escaped(uri)}));
  ::setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace zephol::shell
