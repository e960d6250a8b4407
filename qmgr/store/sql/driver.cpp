// sql/driver.cpp: parameters, rows and the dialect's one translation.
#include "store/sql/driver.h"

namespace kxqm::sql {

Params& Params::add(const Value& v) {
  // More values than any statement of the store takes is a fault of the
  // program, reported like any other failure.
  if (count_ == kCapacity) throw Failure{StoreStatus::kFailed};
  values_[count_++] = v;
  return *this;
}

Rows::~Rows() {
  if (driver_ != nullptr) driver_->finish(handle_);
}

bool Rows::next() {
  if (row_ == kDone) return false;
  if (pending_) {
    pending_ = false;
    row_ = 0;
    return true;
  }
  if (driver_->step(handle_, &row_)) return true;
  row_ = kDone;
  return false;
}

bool Rows::is_null(int col) const {
  return driver_->is_null(handle_, row_, col);
}

std::int64_t Rows::integer(int col) const {
  return driver_->integer(handle_, row_, col);
}

std::span<const std::uint8_t> Rows::bytes(int col) const {
  return driver_->bytes(handle_, row_, col);
}

std::string Rows::text(int col) const {
  auto b = bytes(col);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::int64_t Rows::changed() const {
  return driver_->changed(handle_);
}

std::string dollar_marks(std::string_view sql) {
  std::string out(sql);
  bool quoted = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\'') quoted = !quoted;
    if (!quoted && out[i] == '?' && i + 1 < out.size() && out[i + 1] >= '0' && out[i + 1] <= '9')
      out[i] = '$';
  }
  return out;
}

}  // namespace kxqm::sql
