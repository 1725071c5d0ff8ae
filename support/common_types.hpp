// The program-wide exceptions and the checked helpers that stand for the
// range, index and division checks that stay active in every build.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace lirko {

// Every exception of the program carries the name the log shows
// ("COMMON_TYPES.FATAL_ERROR", "BYTE_IO.FILE_ERROR", ...) and a short message.
// Raised without a text of its own, the message is the source place.
class Exception : public std::exception {
 public:
  Exception(std::string_view name, std::string message);
  Exception(std::string_view name, const std::source_location& where);

  const std::string& Name() const noexcept { return name_; }
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return full_.c_str(); }

 private:
  std::string name_;
  std::string message_;
  std::string full_;
};

// Declares an exception type of a unit: LIRKO_EXCEPTION(FILE_ERROR, "BYTE_IO.FILE_ERROR");
// raise it with `throw FILE_ERROR()` (message: the source place) or `throw FILE_ERROR("text")`.
#define LIRKO_EXCEPTION(Type, Log_name)                                                      \
  struct Type : ::lirko::Exception {                                                         \
    explicit Type(const std::source_location& where = std::source_location::current())       \
        : ::lirko::Exception(Log_name, where) {}                                             \
    explicit Type(std::string message) : ::lirko::Exception(Log_name, std::move(message)) {} \
  }

namespace common_types {

// A failure after which the program cannot go on; raised after the user was told.
LIRKO_EXCEPTION(FATAL_ERROR, "COMMON_TYPES.FATAL_ERROR");
// A dialog template that would not fit its buffer.
LIRKO_EXCEPTION(DIALOG_TEMPLATE_ERROR, "COMMON_TYPES.BANAL_ERROR");
// A failed range, index or null check, or a division by zero.
LIRKO_EXCEPTION(CONSTRAINT_ERROR, "CONSTRAINT_ERROR");

// The full information of the exception in flight or of `error`, name first, then
// message, as the boundary handlers write it to the log. Works for any exception.
std::string Exception_information(const std::exception_ptr& error);

}  // namespace common_types

// Checked conversions and operations; each raises CONSTRAINT_ERROR (message: the
// caller's place and the offending values) instead of wrapping or dividing by zero.
namespace checked {

std::int16_t To_int16(std::int64_t value, const std::source_location& where = std::source_location::current());
std::int32_t To_int32(std::int64_t value, const std::source_location& where = std::source_location::current());
std::uint8_t To_uint8(std::int64_t value, const std::source_location& where = std::source_location::current());
// Checks first <= value <= last and returns value.
std::int64_t In_range(std::int64_t value, std::int64_t first, std::int64_t last,
                      const std::source_location& where = std::source_location::current());
// Checks 0 <= index < size and returns index, for subscripts.
std::size_t Index(std::int64_t index, std::size_t size,
                  const std::source_location& where = std::source_location::current());
// Whole-number division truncating toward zero; a zero divisor is a failed check.
std::int64_t Divide(std::int64_t dividend, std::int64_t divisor,
                    const std::source_location& where = std::source_location::current());
// Checks that a pointer is not null and returns it.
template <typename T>
T* Not_null(T* pointer, const std::source_location& where = std::source_location::current());

[[noreturn]] void Fail(std::string_view what, const std::source_location& where);

template <typename T>
T* Not_null(T* pointer, const std::source_location& where) {
  if (pointer == nullptr) Fail("null access", where);
  return pointer;
}

}  // namespace checked
}  // namespace lirko
