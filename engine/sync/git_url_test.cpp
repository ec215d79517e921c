#include "sync/git_url.h"

#include <gtest/gtest.h>

#include "sync/remote_error.h"

namespace zephol {
namespace {

TEST(GitUrl, AcceptsTheAllowedTransports) {
  for (const char* url :
       {"https://host.example/team/space.git", "ssh://git@host.example/team/space.git",
        "git@host.example:team/space.git", "git://127.0.0.1:9418/space.git",
        "file:///srv/git/space.git", "/srv/git/space.git", "git+ssh://host.example/x.git",
        "HTTPS://host.example/x.git"}) {
    EXPECT_NO_THROW(check_git_url(url)) << url;
  }
}

TEST(GitUrl, RefusesOptionsHelpersAndOtherTransports) {
  struct Case {
    const char* url;
    const char* reason;
  };
  for (const Case& c : std::vector<Case>{
           {"--upload-pack=touch /tmp/x", "must not begin with \"-\""},
           {"-oProxyCommand=evil", "must not begin with \"-\""},
           {"ext::sh -c touch% /tmp/pwned", "remote helper"},
           {"fd::17", "remote helper"},
           {"http://host.example/x.git", "transport \"http\""},
           {"ftp://host.example/x.git", "transport \"ftp\""},
           {"https://host.example/x\n[core]", "control characters"},
           {"", "empty"},
       }) {
    try {
      check_git_url(c.url);
      ADD_FAILURE() << "accepted " << c.url;
    } catch (const RemoteError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_EQ(message.find("/tmp"), std::string::npos) << "message repeats the URL";
    }
  }
}

TEST(GitUrl, RemovesSecretUserInfoOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{
           {"https://ghp_token123@host.example/a/b.git", "https://host.example/a/b.git"},
           {"https://ann:s3cret@host.example/a.git", "https://host.example/a.git"},
           {"fatal: unable to access 'https://ann:s3cret@host.example/a.git/': 403",
            "fatal: unable to access 'https://host.example/a.git/': 403"},
           {"ssh://git@host.example/a.git", "ssh://git@host.example/a.git"},
           {"ssh://ann:pw@host.example/a.git", "ssh://host.example/a.git"},
           {"git@host.example:a.git", "git@host.example:a.git"},
           {"two: https://t1@h1/x and http://u:p@h2", "two: https://h1/x and http://h2"},
           {"no urls here", "no urls here"},
           {"https://host.example/user@domain/x", "https://host.example/user@domain/x"},
       }) {
    EXPECT_EQ(redact_url_credentials(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace zephol
