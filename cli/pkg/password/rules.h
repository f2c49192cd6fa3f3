// The password strength rule and the random password generator shared by
// every command group that sets passwords.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cli::password {

// Whether the password has at least 14 bytes, only characters of the four
// groups (lower case, upper case, digits, ASCII punctuation with blank and
// DEL) and characters of at least three of them.
bool ValidatePassword(std::string_view password);

// A new password of 14 to 19 characters with at least three groups, from the
// operating system's secure random source; aborts with "Error on crypto rand
// reader" when that source fails.
std::string GeneratePassword();

// GeneratePassword over another source of 64-bit random numbers (for tests).
std::string GeneratePasswordWith(const std::function<uint64_t()>& random);

}  // namespace cli::password
