// The failure kind of remote synchronisation. Callers catch it to add a prefix of
// their own ("sync failed: ...").
#pragma once

#include "util/error.h"

namespace zephol {

class RemoteError : public Error {
 public:
  using Error::Error;
};

}  // namespace zephol
