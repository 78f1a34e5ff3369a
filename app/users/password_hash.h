#pragma once

#include <QString>

// The password field of a user record. It holds one of:
// - nothing: the user has no password;
// - "$pbkdf2-sha256$<iterations>$<salt>$<digest>" (salt and digest in
//   base64): a salted PBKDF2-SHA256 digest of the password;
// - kSystemAccountMarker: the user is a system account, checked by the
//   system's own login (the password is never stored);
// - anything else: a plain password of an older file, compared exactly and
//   replaced by its digest at the next save.
namespace vantix::app {

inline constexpr char kPasswordHashPrefix[] = "$pbkdf2-sha256$";
inline constexpr char kSystemAccountMarker[] = "$system-account$";
inline constexpr int kPasswordHashIterations = 600000;
// The counts a stored digest may state: up to a bounded factor above the
// program's own, so that one check of a crafted file takes seconds at most,
// not minutes. Fewer rounds cost no time; counts down to 1,000 are read, as
// HashPassword makes them on request (the tests hash with few).
inline constexpr int kMinPasswordHashIterations = 1000;
inline constexpr int kMaxPasswordHashIterations = 4 * kPasswordHashIterations;

// "" for an empty password; else a digest with a fresh random salt.
QString HashPassword(const QString &password, int iterations = kPasswordHashIterations);
bool IsPasswordHash(const QString &field);
// True for a field that starts as a digest but is none (unreadable, or a
// count outside the range above): an entry that cannot log in.
bool IsDamagedPasswordHash(const QString &field);
bool IsSystemAccountField(const QString &field);
// True when the typed password fits the field (never for a system account
// or a damaged digest).
bool PasswordMatches(const QString &field, const QString &typed);
// The field as it is saved: a plain password becomes its digest.
QString StoredPasswordField(const QString &field, int iterations = kPasswordHashIterations);

} // namespace vantix::app
