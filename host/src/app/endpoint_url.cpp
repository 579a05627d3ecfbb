/*
 * Decides whether a URL can serve as an endpoint by taking it apart from left to right:
 * whole-string characters, scheme, authority, host, then port. The first rule that fails supplies
 * the reason, and an empty optional means no problem was found. Later steps rely on earlier ones;
 * the IPv4 check, for example, sees only hosts that passed the character and empty-label tests.
 * Nothing is looked up on the network, and path and query get only the whole-string checks.
 */
#include "app/endpoint_url.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

namespace tremora::app {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Ports fetch() and WebSocket refuse to connect to (the Fetch standard's list).
constexpr int kBadPorts[] = {0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,
                             37,   42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,
                             110,  111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,
                             427,  465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,  556,
                             563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045,
                             4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};

// One IPv4 part as the URL parser reads it: decimal, 0x hex or 0-led octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // The prefix picks the base and is cut off: "0x1F" is 31 and "010" is 8. A lone "0" stays
  // decimal, and "0x" with nothing after it gives 0.
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    // 99 is above every base, so one test refuses both foreign characters and digits too large for
    // the base, such as the 8 in "08".
    const int digit = is_ascii_digit(c)        ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : 99;
    if (digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // The value was at most 0xffffffff before this step, so times 16 plus 15 still fits in 64
    // bits. What is returned exceeds every limit in ipv4_problem, so the caller refuses it.
    if (value > 0xffffffffull) return value;  // already too big; stop before it wraps
  }
  return value;
}

// A host whose last label is a number is read as IPv4, and must be one.
std::optional<std::string> ipv4_problem(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop has no condition of its own: the last label has no dot after it and is pushed before
  // the break, so parts is never empty.
  for (std::size_t dot = host.find('.');; dot = host.find('.', start)) {
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One trailing dot is allowed, so "127.0.0.1." still has four parts.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  const std::string_view last = parts.back();
  const bool numeric_last =
      !last.empty() && (std::all_of(last.begin(), last.end(), is_ascii_digit) ||
                        (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
                         std::all_of(last.begin() + 2, last.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })));
  // An ordinary name such as "api.example.com" ends here with no problem, because "com" is not a
  // number.
  if (!numeric_last) return std::nullopt;
  if (parts.size() > 4) return "is not an IPv4 address";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto value = parts[i].empty() ? std::nullopt : ipv4_number(parts[i]);
    if (!value) return "is not an IPv4 address";
    // Each part but the last is one byte, and the last fills the bytes left over. "127.1" has two
    // parts, so its last may reach 0xffffffff >> 8 = 16777215; with four parts the shift is 24 and
    // the limit 255.
    const std::uint64_t limit = i + 1 < parts.size() ? 255 : (0xffffffffull >> (8 * (parts.size() - 1)));
    if (*value > limit) return "is not an IPv4 address";
  }
  return std::nullopt;
}

std::optional<std::string> host_problem(std::string_view host) {
  if (host.empty()) return "has no host";
  if (host.front() == '[') {
    // Tests the brackets, the length, the characters between them and that a colon is present.
    // "[::]" has the minimum length of four.
    if (host.back() != ']' || host.size() < 4 ||
        !std::all_of(
            host.begin() + 1, host.end() - 1,
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; }) ||
        host.find(':') == std::string_view::npos) {
      return "has a host that is not an IPv6 address";
    }
    return std::nullopt;
  }
  // Characters the URL parser refuses in a domain ("%" too: no encoded hosts).
  constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
  for (char c : host) {
    // Unsigned, because a signed char from 0x80 up would be negative and count as a control
    // character. Such bytes, as in UTF-8 names, pass this loop.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || kForbidden.find(c) != std::string_view::npos) {
      return "has a host with a character a URL host cannot hold";
    }
  }
  // An empty label in the middle is refused here, before the IPv4 check splits the host.
  if (host == "." || host.find("..") != std::string_view::npos) return "has an empty host label";
  return ipv4_problem(host);
}

}  // namespace

// Each reason starts with a verb, because parse_command_line prints it after "it".
std::optional<std::string> endpoint_url_problem(std::string_view url, const std::vector<std::string_view>& schemes) {
  if (std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
      })) {
    return "holds a space or a control character";
  }
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return "has no scheme";
  std::string scheme(url.substr(0, separator));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return "has the wrong scheme";
  if (url.find('#') != std::string_view::npos) return "has a fragment (#...)";
  // A backslash reads as "/" in these schemes; nobody means that in an endpoint.
  if (url.find('\\') != std::string_view::npos) return "holds a backslash";

  const auto rest = url.substr(separator + 3);
  // The authority ends at the first "/" or "?", or runs to the end of the URL when there is
  // neither.
  const auto authority = rest.substr(0, rest.find_first_of("/?"));
  if (authority.find('@') != std::string_view::npos) return "carries credentials (user@), which fetch() refuses";

  // The port follows the last ":" outside an IPv6 literal.
  const auto bracket = authority.rfind(']');
  // Searching from the "]" skips the colons inside the literal: "[::1]:8080" splits into "[::1]"
  // and "8080". Without a bracket the first colon counts, so "a:1:2" leaves the port "1:2", which
  // fails the digit test.
  const auto colon = authority.find(':', bracket == std::string_view::npos ? 0 : bracket);
  const auto host = authority.substr(0, colon);
  if (auto problem = host_problem(host)) return problem;
  if (colon != std::string_view::npos) {
    const auto port = authority.substr(colon + 1);
    if (!std::all_of(port.begin(), port.end(), is_ascii_digit)) return "has a port that is not a number";
    // A colon with nothing after it is accepted, as the scheme's default port then applies.
    if (!port.empty()) {
      // Leading zeros are dropped, so "00080" becomes "80". For "000" the search finds nothing,
      // and min() turns that into an empty rest.
      const auto digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
      // The length test comes first, so stoi sees at most five digits and cannot overflow.
      if (digits.size() > 5 || (!digits.empty() && std::stoi(std::string(digits)) > 65535)) {
        return "has a port above 65535";
      }
      // An all-zero port counts as 0, which the banned list refuses.
      const int number = digits.empty() ? 0 : std::stoi(std::string(digits));
      if (std::find(std::begin(kBadPorts), std::end(kBadPorts), number) != std::end(kBadPorts)) {
        return "has a port that the web view refuses to connect to";
      }
    }
  }
  return std::nullopt;
}

}  // namespace tremora::app
