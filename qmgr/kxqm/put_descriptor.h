// put_descriptor.h: the message descriptor that kxqm put gives each
// message, read from its options.
#pragma once

#include <string>

#include "args.h"
#include "kxic.h"

namespace kxqm::tool {

// The descriptor every message of a put starts from, after the options
// --format, --priority, --persistent, --correl-id, --reply-to,
// --reply-to-qmgr, --msg-type, --expiry and --report (their values read
// by read_values); false with a line in *error when they do not go together.
bool message_template(const Args& a, KXMD* md, std::string* error);

}  // namespace kxqm::tool
