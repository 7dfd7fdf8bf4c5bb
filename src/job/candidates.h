// The pass phrases a recovery tries: lines of a list, and the strings small
// patterns make from what the owner remembers. Both are secrets, held in
// wiped buffers only; each candidate is numbered, so that a search can be
// split among threads and resumed at any number.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "cipher/secret.h"

// One candidate per line (LF or CRLF); empty lines are skipped.
class TCandidateList final {
public:
    explicit TCandidateList(TSecret text);
    std::uint64_t Count() const { return starts_.size(); }
    // Appends candidate `index` to `out`.
    void Append(std::uint64_t index, TSecret& out) const;

private:
    TSecret text_;
    std::vector<std::uint64_t> starts_, ends_;
};

// A pattern, the candidates of which are every string it matches:
//   {a,b,c}     one of the alternatives, each a pattern
//   {1990..2025} a number in the range, as wide as the wider bound
//               ({00..99}: 00, 01, ..., 99)
//   #           a digit, as {0..9}
//   [x]         x or nothing
//   <x>         x in lower case, Capitalised and in UPPER case (ASCII letters)
//   \c          the character c itself
// Anything else stands for itself. Raises EBadRequest for a pattern that
// cannot be read, naming the column, never the text.
class TPattern final {
public:
    explicit TPattern(const TSecret& text);
    ~TPattern();
    TPattern(TPattern&&) noexcept;
    TPattern& operator=(TPattern&&) noexcept;
    std::uint64_t Count() const;
    // Appends candidate `index` (below Count()) to `out`.
    void Append(std::uint64_t index, TSecret& out) const;

    struct TNode;

private:
    TSecret literals_;
    std::unique_ptr<TNode> root_;
};

// Lists and patterns one after the other, numbered on through all of them.
class TCandidates final {
public:
    void Add(TCandidateList list);
    // Each non-empty line of `text` a pattern; a faulty one is refused
    // naming its line.
    void AddPatterns(const TSecret& text);
    std::uint64_t Count() const { return count_; }
    void Append(std::uint64_t index, TSecret& out) const;

private:
    void AddSource(std::variant<TCandidateList, TPattern> source);
    std::vector<std::variant<TCandidateList, TPattern>> sources_;
    // Where each source starts in the numbering.
    std::vector<std::uint64_t> starts_;
    std::uint64_t count_ = 0;
};
