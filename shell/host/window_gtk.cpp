// The native window on WebKitGTK. All GTK calls happen on the thread that runs run();
// the thread-safe entry points hop onto it through the default main context.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <future>
#include <string>

#include "host/window.h"

namespace zephol::shell {

namespace {

// A string shorter than the prefix simply fails to match, since compare() clamps the length to
// what is there. The match is case-sensitive.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Addresses with another scheme, such as file:, give false and are dropped by the callers below.
bool opens_externally(const std::string& uri) {
  return starts_with(uri, "http://") || starts_with(uri, "https://") ||
         starts_with(uri, "mailto:") || starts_with(uri, "tel:");
}

// Runs `fn` on the GTK thread and waits for its value.
template <typename T, typename F>
T on_gtk_thread(F fn) {
  struct Call {
    F fn;
    std::promise<T> result;
  };
  // The call lives on the heap because the callback may run later on another thread, and the
  // callback itself deletes it. The future must therefore be taken before the hand-over;
  // afterwards `call` may already be gone.
  auto* call = new Call{std::move(fn), {}};
  auto future = call->result.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        // An exception must not unwind through GLib's C frames, so it travels in the promise and
        // future.get() throws it again in the waiting caller.
        try {
          c->result.set_value(c->fn());
        } catch (...) {
          c->result.set_exception(std::current_exception());
        }
        delete c;
        return G_SOURCE_REMOVE;
      },
      call);
  return future.get();
}

class GtkWebWindow : public Window {
 public:
  void run(const std::string& url, const std::string& origin) override {
    origin_ = origin;
    // Same page under the other loopback name is still ours.
    alt_origin_ = origin;
    const std::string numeric = "http://127.0.0.1:";
    if (starts_with(origin, numeric))
      alt_origin_ = "http://localhost:" + origin.substr(numeric.size());

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "ZEPHOL");
    gtk_window_set_default_size(GTK_WINDOW(window_), 1240, 820);
    GdkGeometry hints{};
    hints.min_width = 720;
    hints.min_height = 560;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);

    // Both handlers are connected before the first load, so that navigation is already judged by
    // on_decide_policy; this is also why the origins are set first.
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(&GtkWebWindow::on_create), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                     nullptr);
    // SIGINT, SIGTERM and SIGHUP close the window like its close button.
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      g_unix_signal_add(sig, +[](gpointer) -> gboolean {
        // GLib calls this from the main loop and not in signal context, so GTK calls are allowed.
        // The level check avoids quitting when no loop runs, and the source stays installed for
        // later signals.
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_CONTINUE;
      }, nullptr);
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show_all(window_);
    gtk_main();
  }

  void quit() override {
    // g_idle_add may be called from any thread and returns at once; the quit takes effect when the
    // loop reaches it.
    g_idle_add(
        [](gpointer) -> gboolean {
          if (gtk_main_level() > 0) gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }

  void present() override {
    g_idle_add(
        [](gpointer self) -> gboolean {
          auto* w = static_cast<GtkWebWindow*>(self);
          if (w->window_) gtk_window_present(GTK_WINDOW(w->window_));
          return G_SOURCE_REMOVE;
        },
        this);
  }

  ojson file_dialog(const ojson& args) override {
    // `args` is captured by value for use on the GTK thread. An exception from run_dialog() comes
    // out here, in the caller's thread.
    return on_gtk_thread<ojson>([this, args] { return run_dialog(args); });
  }

 private:
  bool ours(const std::string& uri) const {
    for (const auto& o : {origin_, alt_origin_})
      if (uri == o || starts_with(uri, o + "/")) return true;
    return false;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    // Other decisions, such as those on responses, are left to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* self = static_cast<GtkWebWindow*>(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = raw ? raw : "";
    // Only navigation in place may load our own pages. A new-window request falls through even for
    // our origin, so it goes to the default handler or nowhere.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (self->ours(uri) || uri == "about:blank")) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // Without a user gesture, such as a click, the address is dropped, so a script or redirect
    // cannot launch programs by itself.
    if (opens_externally(uri) && webkit_navigation_action_is_user_gesture(action))
      open_with_default_handler(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (raw && opens_externally(raw)) open_with_default_handler(raw);
    return nullptr;  // never a second web view
  }

  // Must run on the GTK thread, which file_dialog() arranges. Gives null on cancel, an array of
  // paths when `multiple` is in force, otherwise one path as a string.
  ojson run_dialog(const ojson& args) {
    // Any mode but "save" means open; saving ignores `directory` and `multiple`.
    const bool save = args.value("mode", std::string("open")) == "save";
    const bool folder = !save && args.value("directory", false);
    const bool multiple = !save && args.value("multiple", false);
    const std::string title = args.value("title", std::string(save ? "Save" : "Open"));
    GtkFileChooserAction kind = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                     : (folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                               : GTK_FILE_CHOOSER_ACTION_OPEN);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), window_ ? GTK_WINDOW(window_) : nullptr, kind, save ? "_Save" : "_Open",
        "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (args.contains("default_path") && args["default_path"].is_string()) {
      std::string path = args["default_path"].get<std::string>();
      if (save) {
        // A save path is split because the file may not exist yet: "/home/a/notes.zip" gives
        // folder "/home/a" and name "notes.zip". If the folder is missing, the name is still
        // suggested.
        gchar* dir = g_path_get_dirname(path.c_str());
        gchar* base = g_path_get_basename(path.c_str());
        if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
        gtk_file_chooser_set_current_name(chooser, base);
        g_free(dir);
        g_free(base);
      } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
      } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
      }
    }
    if (args.contains("filters") && args["filters"].is_array()) {
      for (const auto& f : args["filters"]) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", std::string("Files")).c_str());
        if (f.contains("extensions") && f["extensions"].is_array())
          for (const auto& ext : f["extensions"])
            if (ext.is_string())
              gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes ownership
      }
    }
    ojson result;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      // The caller owns both the list and its strings. Each string is freed once push_back() has
      // copied it, then the list cells.
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      ojson list = ojson::array();
      for (GSList* it = files; it; it = it->next) {
        list.push_back(static_cast<const char*>(it->data));
        g_free(it->data);
      }
      g_slist_free(files);
      if (multiple) result = list;
      else if (!list.empty()) result = list[0];
    }
    // The native dialog is a plain object and no widget, so this releases it; `chooser` is the
    // same object and ends here too.
    g_object_unref(dialog);
    return result;
  }

  std::string origin_, alt_origin_;
  // Null until run() creates it; a dialog asked for earlier has no parent window.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace

std::unique_ptr<Window> Window::create() {
  g_set_prgname("zephol");
  // Unlike gtk_init(), this reports a missing display instead of ending the process, so the caller
  // can fall back to a browser.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkWebWindow>();
}

}  // namespace zephol::shell
