#pragma once
// A name the mirror cannot hold on disk, though the cloud may well have it: thrown by
// check_component and safe_join (mirror/paths.hpp) with a message beginning with
// "unsupported_name:". Callers that skip such files catch this type, never the text.
#include "core/error.hpp"

namespace korvel::mirror {

class UnsupportedName : public Error {
public:
  using Error::Error;
};

} // namespace korvel::mirror
