// Checks of hexadecimal entry fields, the reader of reply fields, and conversions between
// hexadecimal and binary digit texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvex {

// Capacity of every payload under construction.
inline constexpr std::size_t kPayloadCapacity = 2100;

// Messages of the field checks; "%s" is the field name.
inline constexpr const char* kEmptyFieldMessage = "Empty %s";
inline constexpr const char* kShortFieldMessage = "Short %s";
inline constexpr const char* kLongFieldMessage = "Long %s";
inline constexpr const char* kInvalidFieldMessage = "Invalid characters in %s";
inline constexpr const char* kOddFieldMessage = "Enter even number of characters in %s";
inline constexpr const char* kCommandTooLongMessage = "Command too long (%s)";

// Log lines of refused conversions: the text, and for BinaryToHexText the digit count.
inline constexpr const char* kHexTooLongMessage =
    "*** Too long hex number for binary conversion (%s) ***";
inline constexpr const char* kBinaryTooLongMessage =
    "*** Too long binary number for hex conversion (%s, %d) ***";

// Longest texts the conversions take: hexadecimal digits in, hexadecimal digits out.
inline constexpr std::size_t kMaxHexToBinaryDigits = 10;
inline constexpr int kMaxBinaryToHexDigits = 11;

// Checks `fieldText` and appends it to `payload`. expectedLength 0: any length; n > 0: exactly n
// characters, an even count; -n: exactly n characters, odd counts allowed. Every failed check is
// shown with ShowError (its message names `fieldName`); returns the number of failed checks and
// leaves the payload unchanged unless that is 0.
int AppendHexField(std::string& payload, std::size_t capacity, int expectedLength,
                   std::string_view fieldText, std::string_view fieldName);

// Copies the hexadecimal digits at the front of `cursor` into `destination` and advances `cursor`
// to the character that ended them (not past it). Returns 0 when that was the end of the text,
// "," or "]", 1 for any other character.
int TakeHexField(std::string_view& cursor, std::string& destination);

// Four binary digits per hexadecimal digit, most significant first; other characters are
// skipped. A text of 11 characters or more is logged as too long and gives "".
std::string HexToBinaryText(std::string_view hexText);

// `digitCount` hexadecimal digits from groups of four binary digits (missing ones count as 0).
// More than 11 digits are refused: logged, and the binary text is returned unchanged.
std::string BinaryToHexText(std::string_view binaryText, int digitCount);

// Hexadecimal text read as a number, as the C library's "%x" reads it: leading blanks, an
// optional sign and an optional "0x" or "0X" skipped, digits up to the first other character;
// nothing when no number comes first. Saturates; a minus sign negates in unsigned arithmetic.
std::optional<unsigned> ParseHexNumber(std::string_view text);

// Each byte as two upper-case hexadecimal digits.
std::string BytesToHex(std::string_view bytes);

// Each pair of hexadecimal digits (either case) as one byte; an odd last digit is dropped.
// Nothing when a pair holds any other character.
std::optional<std::string> HexToBytes(std::string_view hexText);

// Reverses the order of the bytes (digit pairs) of a hexadecimal text; an odd trailing digit
// stays last.
std::string ReverseHexBytes(std::string_view hexText);

}  // namespace corvex
