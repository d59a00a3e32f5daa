#pragma once
// Values fixed when the program is built. Each can be replaced with a compile
// definition of the same name; the defaults are this build's.
#include <string_view>

#ifndef KORVEL_SITE_URL
#define KORVEL_SITE_URL "https://korvel.ai"
#endif
#ifndef KORVEL_SITE_LABEL
#define KORVEL_SITE_LABEL "korvel.ai"
#endif
#ifndef KORVEL_COPYRIGHT
#define KORVEL_COPYRIGHT "© Quillmarsh Inc."
#endif
#ifndef KORVEL_COMMUNITY_URL
#define KORVEL_COMMUNITY_URL "https://discord.gg/korvel"
#endif
#ifndef KORVEL_SUPPORT_EMAIL
#define KORVEL_SUPPORT_EMAIL "support@korvel.ai"
#endif

namespace korvel::desktop {

inline constexpr std::string_view kProductName = "Korvel";
inline constexpr std::string_view kSiteUrl = KORVEL_SITE_URL;
inline constexpr std::string_view kSiteLabel = KORVEL_SITE_LABEL;
inline constexpr std::string_view kCopyright = KORVEL_COPYRIGHT;
inline constexpr std::string_view kHelpUrl = KORVEL_SITE_URL "/help";
inline constexpr std::string_view kCommunityUrl = KORVEL_COMMUNITY_URL;
inline constexpr std::string_view kSupportEmail = KORVEL_SUPPORT_EMAIL;

// The operating system and processor architecture this program was built for, as
// the bug-report mail names them.
inline constexpr std::string_view kBuildOs = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kBuildArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kBuildArch = "aarch64";
#else
inline constexpr std::string_view kBuildArch = "unknown";
#endif

} // namespace korvel::desktop
