// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "base/redaction.h"

#include "net/s3address.h"
#include "net/text.h"

#include <algorithm>
#include <cctype>

namespace hq {

namespace {

constexpr std::string_view kStars = "***";
constexpr std::string_view kLineEnds("\r\n\0", 3);

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Letters in lower case and digits only, so that all spellings of a name are one; of a long name
// its end.
std::string plainName(std::string_view name)
{
    constexpr std::size_t kLongest = 64;
    if (name.size() > kLongest)
        name.remove_prefix(name.size() - kLongest);
    std::string result;
    for (const char c : name) {
        if (c != '_' && c != '-')
            result += lowerCase(c);
    }
    return result;
}

bool matches(const std::string &name, std::initializer_list<std::string_view> endings)
{
    return std::any_of(endings.begin(), endings.end(),
                       [&name](std::string_view ending) { return endsWith(name, ending); });
}

class Redactor
{
public:
    explicit Redactor(std::string_view text) : m_text(text) { m_result.reserve(text.size()); }

    std::string run()
    {
        while (m_position < m_text.size()) {
            if (isNameCharacter(m_text[m_position]))
                name();
            else
                keep(1);
        }
        return std::move(m_result);
    }

private:
    std::string_view rest() const { return m_text.substr(m_position); }

    std::size_t lengthUntil(std::string_view ends) const
    {
        return std::min(rest().find_first_of(ends), rest().size());
    }

    std::size_t lengthUntilNextS3Address() const
    {
        constexpr std::string_view kScheme = "s3://";
        std::size_t length = std::min<std::size_t>(3, rest().size());
        while (length < rest().size() && !startsWithNoCase(rest().substr(length), kScheme))
            ++length;
        return length;
    }

    void keep(std::size_t length)
    {
        m_result += rest().substr(0, length);
        m_position += std::min(length, rest().size());
    }

    void hide(std::size_t length)
    {
        m_result += kStars;
        m_position += std::min(length, rest().size());
    }

    void keepBlanks()
    {
        while (!rest().empty() && (rest()[0] == ' ' || rest()[0] == '\t'))
            keep(1);
    }

    // A name and, where it is one of a secret, the value behind it.
    void name()
    {
        const std::size_t start = m_position;
        std::size_t length = 0;
        while (length < rest().size() && isNameCharacter(rest()[length]))
            ++length;
        const std::string plain = plainName(rest().substr(0, length));
        keep(length);
        if (startsWith(rest(), "://")) {
            if (endsWith(plain, "s3"))
                s3Address();
            else
                userInformation();
        } else if (plain == "bearer" || plain == "basic") {
            if (!rest().empty() && (rest()[0] == ' ' || rest()[0] == '\t'))
                wordBehindBlanks();
        } else if (matches(plain, {"authorization", "cookie", "secretkey", "secretaccesskey"})) {
            value(start, kLineEnds);
        } else if (matches(plain, {"token", "secret", "password", "passwd", "signature", "apikey",
                                   "credential", "accesskeyid", "assertion"}) ||
                   plain == "sig") {
            value(start, " \t\r\n&<>\"");
        }
    }

    void wordBehindBlanks()
    {
        keepBlanks();
        if (const std::size_t length = lengthUntil(" \t\r\n\"<>"))
            hide(length);
    }

    // What ends the name (a quote, an element's ">"), a separator, then the value itself.
    void value(std::size_t nameStart, std::string_view ends)
    {
        const bool isElement = nameStart > 0 && m_text[nameStart - 1] == '<';
        if (startsWith(rest(), "\\"))
            keep(1);
        if (startsWith(rest(), "\"") || startsWith(rest(), "'"))
            keep(1);
        keepBlanks();
        if (isElement && startsWith(rest(), ">")) {
            keep(1);
            hide(lengthUntil("<"));
            return;
        }
        if (startsWith(rest(), "%3D") || startsWith(rest(), "%3d"))
            keep(3);
        else if (startsWith(rest(), ":") || startsWith(rest(), "="))
            keep(1);
        else
            return;
        keepBlanks();
        if (startsWith(rest(), "\\\"")) {
            keep(2);
            const std::string_view text = rest().substr(0, rest().find("\\\""));
            hide(std::min(text.find_first_of(kLineEnds), text.size()));
        } else if (startsWith(rest(), "\"") || startsWith(rest(), "'")) {
            quoted(rest()[0]);
        } else {
            hide(lengthUntil(ends));
        }
    }

    void quoted(char quote)
    {
        keep(1);
        std::size_t length = 0;
        while (length < rest().size() && rest()[length] != quote &&
               kLineEnds.find(rest()[length]) == std::string_view::npos)
            length += rest()[length] == '\\' ? 2 : 1;
        hide(length);
    }

    // "https://user:password@host"
    void userInformation()
    {
        keep(3);
        const std::string_view word = rest().substr(0, rest().find("://"));
        const std::size_t at =
            userInformationEnd(word.substr(0, word.find_first_of(" \t\r\n\"'<>")));
        if (at != std::string_view::npos)
            hide(at);
    }

    void s3Address()
    {
        // Addresses are looked at one by one, so that a text of many stays quick.
        const std::string_view parts = rest().substr(3, lengthUntilNextS3Address() - 3);
        keep(3);
        const std::string_view line = parts.substr(0, parts.find_first_of(kLineEnds));
        const std::size_t colon = line.find(':');
        std::size_t at = line.rfind('@');
        if (colon == std::string_view::npos) {
            // No key and secret: what stands before a "@" is not shown all the same.
            if (at != std::string_view::npos)
                hide(at);
            return;
        }
        keep(colon + 1);
        // A malformed secret can hold line ends.
        const std::size_t end = endOfSecret(parts.substr(colon + 1));
        if (end != std::string_view::npos)
            hide(end);
        else if (at != std::string_view::npos && at > colon)
            hide(at - colon - 1);
        else
            hide(lengthUntil(kLineEnds)); // it may hold what looks like the next address
    }

    // Position of the "@" that a host follows, npos when there is none.
    static std::size_t endOfSecret(std::string_view text)
    {
        // secretEnd() falls back on the first "@", so one that no host follows comes first.
        const std::string address = "s3://:@ " + std::string(text);
        constexpr std::size_t kAdded = std::string_view("s3://:@ ").size();
        const std::size_t end = secretEnd(address, true);
        return end < kAdded ? std::string_view::npos : end - kAdded;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
    std::string m_result;
};

} // namespace

std::size_t userInformationEnd(std::string_view address)
{
    const std::string_view authority = address.substr(0, address.find_first_of("/\\?#"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        return at;
    // What stands behind the ":" of a host is a number; a password may hold a "/".
    const std::size_t colon = authority.rfind(':');
    const bool isPort =
        colon == std::string_view::npos || authority.back() == ']' ||
        authority.find_first_not_of("0123456789", colon + 1) == std::string_view::npos;
    return isPort ? std::string_view::npos : address.rfind('@');
}

std::string redact(std::string_view text)
{
    return Redactor(text).run();
}

} // namespace hq
