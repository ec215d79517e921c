// cloud_config, cloud_set_base_url, cloud_sign_in, cloud_sign_out, cloud_register_device,
// cloud_workspaces, cloud_switch_workspace, cloud_upload_pack.
#pragma once

#include "app/commands.h"

namespace zephol::shell {

class WorkspaceClient;

void register_cloud_commands(CommandRouter& router, WorkspaceClient* cloud);

}  // namespace zephol::shell
