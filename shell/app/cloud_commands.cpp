// The hosted-workspace commands: the page's only road to the workspace service.
#include "app/cloud_commands.h"

#include "app/read_pack.h"
#include "cloud/workspace_client.h"
#include "util/error.h"

namespace zephol::shell {

namespace {

bool flag_arg(const ojson& args, const std::string& key, const std::string& command) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return false;
  if (!it->is_boolean())
    throw CommandError("invalid arguments for command " + command + ": '" + key +
                       "' must be true or false");
  return it->get<bool>();
}

}  // namespace

void register_cloud_commands(CommandRouter& router, WorkspaceClient* cloud) {
  // They wait for the network or the credential store, so they run beside the serial
  // commands rather than holding them up; the client orders its own changes.
  const bool concurrent = true;
  router.add(
      "cloud_config", [cloud](const ojson&) { return cloud->config(); }, concurrent);
  router.add(
      "cloud_set_base_url",
      [cloud](const ojson& args) {
        try {
          return cloud->set_base_url(text_arg(args, "url", "cloud_set_base_url"));
        } catch (const Error& e) {
          throw CommandError(e.what());
        }
      },
      concurrent);
  router.add(
      "cloud_sign_in",
      [cloud](const ojson& args) {
        return cloud->sign_in(text_arg(args, "email", "cloud_sign_in"),
                              text_arg(args, "password", "cloud_sign_in"),
                              flag_arg(args, "create", "cloud_sign_in"));
      },
      concurrent);
  router.add(
      "cloud_sign_out",
      [cloud](const ojson&) {
        cloud->sign_out();
        return ojson();
      },
      concurrent);
  router.add(
      "cloud_register_device",
      [cloud](const ojson& args) {
        cloud->register_device(text_arg(args, "fingerprint", "cloud_register_device"),
                               text_arg(args, "name", "cloud_register_device"));
        return ojson();
      },
      concurrent);
  router.add(
      "cloud_workspaces", [cloud](const ojson&) { return cloud->workspaces(); }, concurrent);
  router.add(
      "cloud_switch_workspace",
      [cloud](const ojson& args) {
        auto it = args.find("workspace_id");
        if (it == args.end() || !(it->is_string() || it->is_number_integer()))
          throw CommandError(
              "invalid arguments for command cloud_switch_workspace: 'workspace_id' must be a "
              "text");
        return cloud->switch_workspace(*it);
      },
      concurrent);
  router.add(
      "cloud_upload_pack",
      [cloud](const ojson& args) {
        const std::string path = text_arg(args, "path", "cloud_upload_pack");
        const std::string name = text_arg(args, "name", "cloud_upload_pack");
        // The same reader as read_pack_b64: its failures (the 25 MiB cap among them) are
        // the command's.
        return cloud->upload_pack(name, [&path] { return read_pack_b64(path); });
      },
      concurrent);
}

}  // namespace zephol::shell
