// names.h: object names as the records carry them, and where queue
// managers live on disk.
//
// Records hold names in fixed fields: a name ends at the first NUL byte or
// at the end of the field, and trailing blanks are not part of it.  Names
// given back are blank-padded to the field's width.  A queue manager's name
// becomes a directory name by percent-encoding every byte outside
// [A-Za-z0-9_.-] and a leading dot, so no name can reach outside KXQM_HOME.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kxqm {

constexpr std::size_t kNameLength = 48;

// The name held in a fixed field of width bytes.
std::string name_from_field(const char* field, std::size_t width);
// Writes value into a field of width bytes, blank-padded (cut if longer).
void pad_into_field(char* field, std::size_t width, std::string_view value);
// True for a name an administrator may give an object: 1 to 48 characters
// from A-Z a-z 0-9 . _ / %.
bool valid_object_name(std::string_view name);

// The directory under which queue managers live: $KXQM_HOME, or ~/.kxqm.
std::string kxqm_home();
// The directory name of a queue manager (see above), and back.
std::string encode_qmgr_dir(std::string_view name);
bool decode_qmgr_dir(std::string_view dir, std::string* name);
// Full path of a queue manager's directory under home.
std::string qmgr_path(const std::string& home, std::string_view name);
// The file naming the default queue manager.
std::string default_qmgr_file(const std::string& home);
// The default queue manager's name, or "" when none is set.
std::string read_default_qmgr(const std::string& home);

}  // namespace kxqm
