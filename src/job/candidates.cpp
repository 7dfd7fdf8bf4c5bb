#include "job/candidates.h"

#include <algorithm>
#include <string>

#include "platform/request.h"

namespace {

// Far more than any search could try, and far from overflowing the counts.
constexpr std::uint64_t MaxCandidates = 1'000'000'000'000'000'000;

std::uint64_t CheckedCount(long double count)
{
    if (count > static_cast<long double>(MaxCandidates))
        throw EBadRequest("more than 10^18 candidates");
    return static_cast<std::uint64_t>(count);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

TCandidateList::TCandidateList(TSecret text) : text_(std::move(text))
{
    const std::string_view all = text_.View();
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
        end = end == std::string_view::npos ? all.size() : end;
        if (end > at && all[end - 1] == '\r')
            --end;
        if (end > at) {
            starts_.push_back(at);
            ends_.push_back(end);
        }
        at = next;
    }
}

void TCandidateList::Append(std::uint64_t index, TSecret& out) const
{
    out.Append(text_.data() + starts_[index], ends_[index] - starts_[index]);
}

struct TPattern::TNode {
    enum class TKind { Literal, Sequence, Alternatives, Optional, Range, Cases } kind;
    std::uint64_t count = 1;
    // Literal: where its bytes are in the literals; Range: the lowest number
    // and the width it is padded to with zeros.
    std::uint64_t begin = 0, length = 0;
    std::vector<std::unique_ptr<TNode>> children;
    // Sequence: how many candidates each step of a child is worth;
    // Alternatives: where each child starts.
    std::vector<std::uint64_t> steps;

    void Append(std::uint64_t index, const TSecret& literals, TSecret& out) const;
};

namespace {

// index / step % count, the candidate of a sequence's child: without the
// divisions where a step of one or a child of one candidate makes them
// idle, as for most children (a search makes every candidate so).
std::uint64_t Place(std::uint64_t index, std::uint64_t step, std::uint64_t count)
{
    if (count == 1)
        return 0;
    const std::uint64_t q = step == 1 ? index : index / step;
    return q < count ? q : q % count;
}

} // namespace

void TPattern::TNode::Append(std::uint64_t index, const TSecret& literals, TSecret& out) const
{
    switch (kind) {
    case TKind::Literal: out.Append(literals.data() + begin, length); return;
    case TKind::Sequence:
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i]->Append(Place(index, steps[i], children[i]->count), literals, out);
        return;
    case TKind::Alternatives: {
        const std::size_t i = std::upper_bound(steps.begin(), steps.end(), index) - steps.begin() - 1;
        children[i]->Append(index - steps[i], literals, out);
        return;
    }
    case TKind::Optional:
        if (index > 0)
            children[0]->Append(index - 1, literals, out);
        return;
    case TKind::Range: {
        char digits[24];
        std::size_t n = 0;
        for (std::uint64_t v = begin + index; v > 0 || n == 0; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        while (n < length)
            digits[n++] = '0';
        std::reverse(digits, digits + n);
        out.Append(digits, n);
        return;
    }
    case TKind::Cases: {
        const std::size_t from = out.size();
        children[0]->Append(index / 3, literals, out);
        char* text = out.data();
        for (std::size_t i = from; i < out.size(); ++i)
            text[i] = index % 3 == 2 || (index % 3 == 1 && i == from) ? Upper(text[i]) : Lower(text[i]);
        return;
    }
    }
}

namespace {

using TNode = TPattern::TNode;
using TKind = TNode::TKind;

// Recursive descent over one pattern, literals unescaped into `literals`.
class TParser {
public:
    TParser(std::string_view text, TSecret& literals) : text_(text), literals_(literals) {}

    std::unique_ptr<TNode> Whole() { return Sequence(""); }

private:
    [[noreturn]] void Fail(const std::string& why) const
    {
        throw EBadRequest("column " + std::to_string(at_ + 1) + ": " + why);
    }

    static std::unique_ptr<TNode> Make(TKind kind)
    {
        auto node = std::make_unique<TNode>();
        node->kind = kind;
        return node;
    }

    // Items up to one of `stops` or the end.
    std::unique_ptr<TNode> Sequence(std::string_view stops)
    {
        auto node = Make(TKind::Sequence);
        while (at_ < text_.size() && stops.find(text_[at_]) == std::string_view::npos)
            node->children.push_back(Item());
        long double count = 1;
        node->steps.resize(node->children.size());
        for (std::size_t i = node->children.size(); i-- > 0;) {
            node->steps[i] = CheckedCount(count);
            count *= node->children[i]->count;
        }
        node->count = CheckedCount(count);
        return node;
    }

    // The group's body up to `close`, which is consumed.
    std::unique_ptr<TNode> Body(TKind kind, char close)
    {
        const std::size_t open = at_++;
        auto node = Make(kind);
        node->children.push_back(Sequence(std::string(1, close)));
        if (at_ == text_.size()) {
            at_ = open;
            Fail(std::string("'") + text_[open] + "' is not closed");
        }
        ++at_;
        node->count = CheckedCount((kind == TKind::Optional ? 1.0L : 3.0L) * node->children[0]->count +
                                   (kind == TKind::Optional ? 1 : 0));
        return node;
    }

    std::unique_ptr<TNode> Item()
    {
        switch (text_[at_]) {
        case '{': return Braces();
        case '[': return Body(TKind::Optional, ']');
        case '<': return Body(TKind::Cases, '>');
        case '#': ++at_; return Range(0, 9, 1);
        case '}':
        case ']':
        case '>': Fail(std::string("'") + text_[at_] + "' closes nothing");
        default: return Literal();
        }
    }

    std::unique_ptr<TNode> Literal()
    {
        auto node = Make(TKind::Literal);
        node->begin = literals_.size();
        while (at_ < text_.size() && std::string_view("{}[]<>#,").find(text_[at_]) == std::string_view::npos) {
            if (text_[at_] == '\\') {
                if (at_ + 1 == text_.size())
                    Fail("'\\' escapes nothing");
                ++at_;
            }
            literals_.Append(text_[at_++]);
        }
        // A comma outside alternatives stands for itself.
        if (node->begin == literals_.size())
            literals_.Append(text_[at_++]);
        node->length = literals_.size() - node->begin;
        return node;
    }

    std::unique_ptr<TNode> Range(std::uint64_t low, std::uint64_t high, std::uint64_t width)
    {
        auto node = Make(TKind::Range);
        node->begin = low;
        node->length = width;
        node->count = high - low + 1;
        return node;
    }

    // "{1990..2025}" or "{a,b,c}".
    std::unique_ptr<TNode> Braces()
    {
        const std::size_t open = at_;
        const std::size_t close = text_.find('}', open);
        const std::size_t dots = text_.find("..", open);
        if (close != std::string_view::npos && dots < close) {
            const std::string_view low = text_.substr(open + 1, dots - open - 1);
            const std::string_view high = text_.substr(dots + 2, close - dots - 2);
            const auto number = [](std::string_view n) {
                return !n.empty() && n.size() <= 18 && std::all_of(n.begin(), n.end(), IsDigit);
            };
            if (number(low) && number(high)) {
                const std::uint64_t l = std::stoull(std::string(low)), h = std::stoull(std::string(high));
                if (l > h)
                    Fail("the range's first number is greater than its last");
                at_ = close + 1;
                const bool padded = (low.size() > 1 && low[0] == '0') || (high.size() > 1 && high[0] == '0');
                return Range(l, h, padded ? std::max(low.size(), high.size()) : 1);
            }
        }
        ++at_;
        auto node = Make(TKind::Alternatives);
        for (;;) {
            node->children.push_back(Sequence(",}"));
            if (at_ == text_.size()) {
                at_ = open;
                Fail("'{' is not closed");
            }
            if (text_[at_++] == '}')
                break;
        }
        long double count = 0;
        for (const auto& child : node->children) {
            node->steps.push_back(CheckedCount(count));
            count += child->count;
        }
        node->count = CheckedCount(count);
        return node;
    }

    std::string_view text_;
    TSecret& literals_;
    std::size_t at_ = 0;
};

} // namespace

TPattern::TPattern(const TSecret& text)
{
    literals_.Reserve(text.size() + 1);
    root_ = TParser(text.View(), literals_).Whole();
}

TPattern::~TPattern() = default;
TPattern::TPattern(TPattern&&) noexcept = default;
TPattern& TPattern::operator=(TPattern&&) noexcept = default;

std::uint64_t TPattern::Count() const { return root_->count; }

void TPattern::Append(std::uint64_t index, TSecret& out) const { root_->Append(index, literals_, out); }

void TCandidates::AddSource(std::variant<TCandidateList, TPattern> source)
{
    const std::uint64_t count = std::visit([](const auto& s) { return s.Count(); }, source);
    if (count > MaxCandidates - count_)
        throw EBadRequest("the candidates number more than 10^18");
    starts_.push_back(count_);
    count_ += count;
    sources_.push_back(std::move(source));
}

void TCandidates::Add(TCandidateList list) { AddSource(std::move(list)); }

void TCandidates::AddPatterns(const TSecret& text)
{
    const std::string_view all = text.View();
    std::size_t line = 0;
    for (std::size_t at = 0; at < all.size(); ++line) {
        std::size_t end = std::min(all.find('\n', at), all.size());
        const std::size_t next = end + 1;
        if (end > at && all[end - 1] == '\r')
            --end;
        if (end > at) {
            try {
                AddSource(TPattern(TSecret(all.substr(at, end - at))));
            } catch (const EBadRequest& e) {
                throw EBadRequest("pattern on line " + std::to_string(line + 1) + ": " + e.what());
            }
        }
        at = next;
    }
}

void TCandidates::Append(std::uint64_t index, TSecret& out) const
{
    const std::size_t i = std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin() - 1;
    std::visit([&](const auto& s) { s.Append(index - starts_[i], out); }, sources_[i]);
}
