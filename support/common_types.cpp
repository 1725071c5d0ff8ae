/*
 * Builds each program exception as a name, a message and their joined "NAME: message" text, and
 * backs the checked helpers. Each conversion goes through In_range, and each failed check goes
 * through Fail, which raises CONSTRAINT_ERROR with the caller's file and line appended.
 */
#include "support/common_types.hpp"

#include <limits>
#include <new>
#include <typeinfo>

namespace lirko {
namespace {

// The build maps source paths to the top of the tree: "song/song.cpp:120".
std::string Place(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line());
}

}  // namespace

// full_ is declared after name_ and message_, so both are set before it joins them.
Exception::Exception(std::string_view name, std::string message)
    : name_(name), message_(std::move(message)), full_(name_ + ": " + message_) {}

Exception::Exception(std::string_view name, const std::source_location& where)
    : Exception(name, Place(where)) {}

namespace common_types {

std::string Exception_information(const std::exception_ptr& error) {
  // The handlers are tried in order: Exception and bad_alloc both derive from std::exception, so
  // they must come before the general handler.
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.what();
  } catch (const std::bad_alloc& e) {
    return std::string("STORAGE_ERROR: ") + e.what();
  } catch (const std::exception& e) {
    // The text typeid gives for a type depends on the compiler.
    return std::string("PROGRAM_ERROR: ") + typeid(e).name() + ": " + e.what();
  } catch (...) {
    return "PROGRAM_ERROR: unknown exception";
  }
}

}  // namespace common_types

namespace checked {

void Fail(std::string_view what, const std::source_location& where) {
  throw common_types::CONSTRAINT_ERROR(std::string(what) + " at " + Place(where));
}

std::int64_t In_range(std::int64_t value, std::int64_t first, std::int64_t last,
                      const std::source_location& where) {
  if (value < first || value > last) {
    Fail("range check failed: " + std::to_string(value) + " not in " + std::to_string(first) + " .. " +
             std::to_string(last),
         where);
  }
  return value;
}

std::int16_t To_int16(std::int64_t value, const std::source_location& where) {
  using Limits = std::numeric_limits<std::int16_t>;
  return static_cast<std::int16_t>(In_range(value, Limits::min(), Limits::max(), where));
}

std::int32_t To_int32(std::int64_t value, const std::source_location& where) {
  using Limits = std::numeric_limits<std::int32_t>;
  return static_cast<std::int32_t>(In_range(value, Limits::min(), Limits::max(), where));
}

std::uint8_t To_uint8(std::int64_t value, const std::source_location& where) {
  // A value of 256 gives "range check failed: 256 not in 0 .. 255 at file:line".
  return static_cast<std::uint8_t>(In_range(value, 0, 255, where));
}

std::size_t Index(std::int64_t index, std::size_t size, const std::source_location& where) {
  // The sign is tested before the unsigned comparison, so -1 fails instead of turning into a huge
  // index.
  if (index < 0 || static_cast<std::uint64_t>(index) >= size) {
    Fail("index check failed: " + std::to_string(index) + " not below " + std::to_string(size), where);
  }
  return static_cast<std::size_t>(index);
}

std::int64_t Divide(std::int64_t dividend, std::int64_t divisor, const std::source_location& where) {
  if (divisor == 0) Fail("division by zero", where);
  // The lowest int64 divided by -1 has no int64 result, so it fails instead of dividing.
  if (divisor == -1 && dividend == std::numeric_limits<std::int64_t>::min()) {
    Fail("overflow check failed in division", where);
  }
  // Truncates toward zero: -7 / 2 gives -3.
  return dividend / divisor;
}

}  // namespace checked
}  // namespace lirko
