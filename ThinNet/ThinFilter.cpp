/*
 * Turns a filter text into a tree of nodes and works that tree out against the dataset's fields.
 * The Parser reads one token ahead and has one method per level of precedence, from OR down to
 * single values; each method calls the next tighter one and wraps the results in nodes.
 * TThinFilterTreeReader parses once, in its constructor, and keeps the tree, so Evaluate can run
 * again and again without the text. Parse errors raise EFilterError with a position, while errors
 * met during evaluation raise EDatabaseError. Field nodes point at the dataset's own field
 * objects, so the tree is usable only as long as those fields exist.
 */
#include "ThinNet/ThinFilter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Formats.h"
#include "platform/data/Variants.h"

#include <cmath>

namespace {

// Keywords have no kind of their own: they arrive as tkIdent and IsKeyword tells them apart where
// the grammar allows one.
enum TokKind { tkEnd, tkIdent, tkString, tkNumber, tkOp, tkLParen, tkRParen, tkComma };

// For a text constant, text holds the content without its quotes. A negative pos marks a name
// written in brackets, and Pos() gives the real position back.
struct Token {
    TokKind kind = tkEnd;
    QString text;
    int pos = 0;  // 1-based
};

class Parser {
public:
    // The first token is read here, since every Parse method expects FTok to hold the next token
    // not yet used.
    Parser(TDataSet* ds, const QString& text) : FDs(ds), FText(text) { Advance(); }

    std::unique_ptr<TFilterNode> ParseAll() {
        if (FTok.kind == tkEnd) Fail(QStringLiteral("empty expression"), FTok.pos);
        auto n = ParseOr();
        // A complete expression can be followed by leftovers, as in "A = 1 B"; without this test
        // the rest would be dropped silently.
        if (FTok.kind != tkEnd) Fail(QStringLiteral("unexpected '%1'").arg(FTok.text), FTok.pos);
        return n;
    }

private:
    [[noreturn]] void Fail(const QString& what, int pos) {
        throw EFilterError(QStringLiteral("Filter expression error: %1 at position %2").arg(what).arg(pos), pos);
    }

    // Replaces FTok with the next token and moves FPos behind it. At the end of the text the token
    // stays tkEnd, and further calls give tkEnd again.
    void Advance() {
        const int n = FText.size();
        while (FPos < n && FText[FPos].isSpace()) ++FPos;
        FTok = Token();
        FTok.pos = FPos + 1;
        if (FPos >= n) return;
        const QChar c = FText[FPos];
        if (c == u'\'' || c == u'"') {
            QString s;
            int i = FPos + 1;
            for (;;) {
                if (i >= n) Fail(QStringLiteral("unterminated text constant"), FTok.pos);
                if (FText[i] == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    // The other kind of quote needs no doubling, so "it's" gives the same.
                    if (i + 1 < n && FText[i + 1] == c) { s += c; i += 2; continue; }
                    ++i;
                    break;
                }
                s += FText[i++];
            }
            FTok.kind = tkString;
            FTok.text = s;
            FPos = i;
            return;
        }
        if (c == u'[') {
            // The first "]" ends the name, so a bracketed name can hold spaces and operators but
            // no "]".
            const int close = FText.indexOf(u']', FPos + 1);
            if (close < 0) Fail(QStringLiteral("missing ']'"), FTok.pos);
            FTok.kind = tkIdent;
            FTok.text = FText.mid(FPos + 1, close - FPos - 1);
            FTok.pos = -FTok.pos;  // bracketed: never a keyword
            FPos = close + 1;
            return;
        }
        // A number may start with a point if a digit follows, as in ".5". A sign is not part of
        // the number; ParseAdditive and ParseUnary deal with it, so "5-3" is a subtraction.
        if (c.isDigit() || (c == u'.' && FPos + 1 < n && FText[FPos + 1].isDigit())) {
            int i = FPos;
            while (i < n && (FText[i].isDigit() || FText[i] == u'.')) ++i;
            // The exponent is taken only when a digit follows it. "1e5" is one number, while "1e"
            // gives the number 1 and then the name e. Text such as "1.2.3" passes here as one
            // token and is refused in ParsePrimary.
            if (i < n && (FText[i] == u'e' || FText[i] == u'E')) {
                int j = i + 1;
                if (j < n && (FText[j] == u'+' || FText[j] == u'-')) ++j;
                if (j < n && FText[j].isDigit()) { i = j; while (i < n && FText[i].isDigit()) ++i; }
            }
            FTok.kind = tkNumber;
            FTok.text = FText.mid(FPos, i - FPos);
            FPos = i;
            return;
        }
        if (c.isLetter() || c == u'_') {
            int i = FPos;
            while (i < n && (FText[i].isLetterOrNumber() || FText[i] == u'_' || FText[i] == u'$' || FText[i] == u'.')) ++i;
            // Points and "$" belong to the name, so "A.B" is looked up as one field name.
            FTok.kind = tkIdent;
            FTok.text = FText.mid(FPos, i - FPos);
            FPos = i;
            return;
        }
        if (c == u'(') { FTok.kind = tkLParen; FTok.text = c; ++FPos; return; }
        if (c == u')') { FTok.kind = tkRParen; FTok.text = c; ++FPos; return; }
        if (c == u',') { FTok.kind = tkComma; FTok.text = c; ++FPos; return; }
        // Two-character operators stand before their one-character beginnings. With "<" first,
        // "<=" would be read as "<" followed by a stray "=".
        static const char* const ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "+", "-", "*", "/"};
        for (const char* op : ops) {
            const QLatin1String o(op);
            if (QStringView(FText).mid(FPos).startsWith(o)) {
                FTok.kind = tkOp;
                FTok.text = o;
                FPos += int(o.size());
                return;
            }
        }
        Fail(QStringLiteral("unexpected character '%1'").arg(c), FTok.pos);
    }

    // Compares without regard to case and skips bracketed names, so "[NOT] = 1" tests a field
    // called NOT. Quoted text is no keyword either, its kind being tkString.
    bool IsKeyword(const char* kw) const {
        return FTok.kind == tkIdent && FTok.pos > 0 && FTok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    int Pos() const { return std::abs(FTok.pos); }

    // The class numbers must agree with Eval: 1 has one operand, 2 has two, 3 is the partial
    // compare, 4 a field, 5 a constant and 6 the value list of IN. Operator has a meaning just for
    // classes 1 to 3; the others pass 0.
    static std::unique_ptr<TFilterNode> Make(int cls, int op) {
        auto n = std::make_unique<TFilterNode>();
        n->NodeClass = cls;
        n->Operator = op;
        return n;
    }
    static std::unique_ptr<TFilterNode> Binary(int op, std::unique_ptr<TFilterNode> l, std::unique_ptr<TFilterNode> r) {
        auto n = Make(2, op);
        n->Args.push_back(std::move(l));
        n->Args.push_back(std::move(r));
        return n;
    }

    // OR binds loosest: "A OR B AND C" becomes A OR (B AND C), because each side is a whole
    // ParseAnd. The loop groups equal operators from the left.
    std::unique_ptr<TFilterNode> ParseOr() {
        auto l = ParseAnd();
        while (IsKeyword("OR")) { Advance(); l = Binary(11, std::move(l), ParseAnd()); }
        return l;
    }

    std::unique_ptr<TFilterNode> ParseAnd() {
        auto l = ParseNot();
        while (IsKeyword("AND")) { Advance(); l = Binary(10, std::move(l), ParseNot()); }
        return l;
    }

    // NOT covers the whole comparison after it: "NOT A = 1" means NOT (A = 1). Calling itself lets
    // "NOT NOT A" through.
    std::unique_ptr<TFilterNode> ParseNot() {
        if (IsKeyword("NOT")) {
            Advance();
            auto n = Make(1, 9);
            n->Args.push_back(ParseNot());
            return n;
        }
        return ParseComparison();
    }

    // A text constant compared with a date or time field is read as a date-time constant.
    void CoerceDate(TFilterNode* field, TFilterNode* constant, int pos) {
        // Both roles are tested here, so the caller can try the two operands in either order; a
        // pair that does not fit is left untouched.
        if (!field || !constant || field->NodeClass != 4 || constant->NodeClass != 5 || constant->ConstType != 1) return;
        const TFieldType t = field->Field->DataType();
        if (t != ftDate && t != ftTime && t != ftDateTime) return;
        QDateTime dt;
        if (!TryStrToDateTime(constant->Constant.toString(), dt))
            Fail(QStringLiteral("'%1' is not a valid date").arg(constant->Constant.toString()), pos);
        // With the new type the constant no longer counts as text, so the trailing star test in
        // ParseComparison passes it by. A time becomes a fraction of a day, 06:00 giving 0.25,
        // while the other two keep a date-time.
        constant->ConstType = t == ftDate ? 2 : (t == ftTime ? 10 : 11);
        constant->Constant = t == ftTime ? QVariant(double(dt.time().msecsSinceStartOfDay()) / Formats::MSecsPerDay)
                                         : QVariant(dt);
    }

    // Takes at most one comparison, so "A = B = C" leaves the second "=" unread and ParseAll
    // reports it. Without a comparison the operand itself is the result, which lets a plain
    // Boolean field serve as a condition.
    std::unique_ptr<TFilterNode> ParseComparison() {
        auto l = ParseAdditive();
        if (FTok.kind == tkOp) {
            static const struct { const char* t; int op; } cmp[] = {
                {"=", 3}, {"<>", 4}, {"!=", 4}, {">", 5}, {"<", 6}, {">=", 7}, {"<=", 8}};
            for (const auto& c : cmp) {
                if (FTok.text != QLatin1String(c.t)) continue;
                // Kept before moving on, so a bad date is reported at the operator's position.
                const int pos = Pos();
                Advance();
                auto r = ParseAdditive();
                // Called both ways round because the constant may stand on either side of the
                // operator.
                CoerceDate(l.get(), r.get(), pos);
                CoerceDate(r.get(), l.get(), pos);
                // Applies to "=" with the text constant on the right. Name = 'Ab*' becomes a class
                // 3 node with the pattern "Ab"; with any other operator the star stays an ordinary
                // character.
                if (c.op == 3 && r->NodeClass == 5 && r->ConstType == 1 && r->Constant.toString().endsWith(u'*')) {
                    // Partial compare: the pattern without its trailing star.
                    QString pat = r->Constant.toString();
                    pat.chop(1);
                    r->Constant = pat;
                    auto n = Make(3, 3);
                    n->Args.push_back(std::move(l));
                    n->Args.push_back(std::move(r));
                    return n;
                }
                return Binary(c.op, std::move(l), std::move(r));
            }
            return l;
        }
        if (IsKeyword("LIKE")) {
            Advance();
            return Binary(30, std::move(l), ParseAdditive());
        }
        if (IsKeyword("IN")) {
            Advance();
            if (FTok.kind != tkLParen) Fail(QStringLiteral("'(' expected"), Pos());
            Advance();
            auto list = Make(6, 0);
            for (;;) {
                // At least one value is required: for "IN ()" ParsePrimary meets the ")" and
                // fails. The values may be expressions, not just constants.
                list->Args.push_back(ParseAdditive());
                if (FTok.kind == tkComma) { Advance(); continue; }
                if (FTok.kind == tkRParen) { Advance(); break; }
                Fail(QStringLiteral("',' or ')' expected"), Pos());
            }
            return Binary(31, std::move(l), std::move(list));
        }
        if (IsKeyword("IS")) {
            Advance();
            bool neg = false;
            if (IsKeyword("NOT")) { neg = true; Advance(); }
            if (!IsKeyword("NULL")) Fail(QStringLiteral("NULL expected"), Pos());
            Advance();
            auto n = Make(1, neg ? 2 : 1);
            n->Args.push_back(std::move(l));
            return n;
        }
        return l;
    }

    std::unique_ptr<TFilterNode> ParseAdditive() {
        auto l = ParseMult();
        // The loop groups from the left, so "10-4-3" is (10-4)-3 = 3 and not 10-(4-3) = 9.
        while (FTok.kind == tkOp && (FTok.text == u"+" || FTok.text == u"-")) {
            const int op = FTok.text == u"+" ? 16 : 17;
            Advance();
            l = Binary(op, std::move(l), ParseMult());
        }
        return l;
    }

    std::unique_ptr<TFilterNode> ParseMult() {
        auto l = ParseUnary();
        while (FTok.kind == tkOp && (FTok.text == u"*" || FTok.text == u"/")) {
            const int op = FTok.text == u"*" ? 18 : 19;
            Advance();
            l = Binary(op, std::move(l), ParseUnary());
        }
        return l;
    }

    // Binds tighter than "*" and "/", so "2*-3" works: the right operand of "*" comes through
    // here.
    std::unique_ptr<TFilterNode> ParseUnary() {
        if (FTok.kind == tkOp && FTok.text == u"-") {
            Advance();
            auto n = Make(1, 15);
            n->Args.push_back(ParseUnary());
            return n;
        }
        return ParsePrimary();
    }

    std::unique_ptr<TFilterNode> ParsePrimary() {
        const int pos = Pos();
        switch (FTok.kind) {
        case tkLParen: {
            Advance();
            // Starts again at the loosest level, so a whole condition can stand in parentheses.
            auto n = ParseOr();
            if (FTok.kind != tkRParen) Fail(QStringLiteral("')' expected"), Pos());
            Advance();
            return n;
        }
        case tkString: {
            auto n = Make(5, 0);
            n->ConstType = 1;
            n->Constant = FTok.text;
            Advance();
            return n;
        }
        case tkNumber: {
            auto n = Make(5, 0);
            bool ok = false;
            const qlonglong iv = FTok.text.toLongLong(&ok);
            // Whole numbers in the 32-bit range are kept as int and the rest as double: 2147483647
            // stays an int, 2147483648 becomes a double. Eval relies on this to choose between
            // whole-number and floating arithmetic.
            if (ok && iv >= INT32_MIN && iv <= INT32_MAX) { n->ConstType = 6; n->Constant = int(iv); }
            else {
                // The C locale makes the point the decimal separator whatever the user's regional
                // settings are.
                const double d = QLocale::c().toDouble(FTok.text, &ok);
                if (!ok) Fail(QStringLiteral("bad number '%1'").arg(FTok.text), pos);
                n->ConstType = 7;
                n->Constant = d;
            }
            Advance();
            return n;
        }
        case tkIdent: {
            if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
                auto n = Make(5, 0);
                n->ConstType = 4;
                n->Constant = IsKeyword("TRUE");
                Advance();
                return n;
            }
            if (IsKeyword("NULL")) {
                auto n = Make(5, 0);
                // Constant is not set, so the node evaluates to an empty variant.
                n->ConstType = 0;
                Advance();
                return n;
            }
            // Fields are found while parsing, so an unknown name fails when the filter is built
            // and not at the first record.
            TField* f = FDs->FindField(FTok.text);
            if (!f) Fail(QStringLiteral("field '%1' not found").arg(FTok.text), pos);
            auto n = Make(4, 0);
            n->Field = f;
            Advance();
            return n;
        }
        case tkEnd:
            // Fail never returns, so control does not run on into the default case.
            Fail(QStringLiteral("unexpected end of expression"), pos);
        default:
            Fail(QStringLiteral("unexpected '%1'").arg(FTok.text), pos);
        }
    }

    TDataSet* FDs;
    QString FText;
    int FPos = 0;
    Token FTok;
};

// Drops white space at the end only; leading spaces still count in a comparison.
QString RightTrimmed(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// Signed whole numbers and unsigned short count; other types, such as unsigned int, take the
// floating path in Eval.
bool IsIntegral(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::UShort;
}

}  // namespace

// Turns a result into yes or no. Null is no; a text is yes when it reads TRUE in any case or as a
// number other than 0, so "2" is yes while "0" and "abc" are no.
bool FilterTruth(const QVariant& v) {
    if (VarIsNull(v)) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (VarIsText(v)) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) return true;
        double d = 0;
        return TryStrToFloat(s, d) && d != 0;
    }
    return VarToFloat(v) != 0;
}

TThinFilterTreeReader::TThinFilterTreeReader(TDataSet* DataSet, const QString& Text) : FDataSet(DataSet) {
    // The parser lives only for this constructor; the tree it leaves behind owns its nodes. If
    // parsing fails the exception leaves the constructor, so no reader with half a tree can exist.
    Parser p(DataSet, Text);
    FRoot = p.ParseAll();
}

TThinFilterTreeReader::~TThinFilterTreeReader() = default;

// Read from the dataset at each use, so a change of FilterOptions takes effect without parsing the
// filter again.
bool TThinFilterTreeReader::CaseInsensitive() const { return FDataSet->FilterOptions().testFlag(foCaseInsensitive); }
bool TThinFilterTreeReader::NoPartialCompare() const { return FDataSet->FilterOptions().testFlag(foNoPartialCompare); }

// Gives the raw value, which may be null, a number or a text; FilterTruth is what makes a
// condition of it.
QVariant TThinFilterTreeReader::Evaluate() { return Eval(FRoot.get()); }

// The left value's type chooses the way to compare. With a text or floating value on the left both
// sides are compared as text, trailing spaces ignored, so "AB " equals "AB". The case option
// applies to this branch.
bool TThinFilterTreeReader::Equality(const QVariant& l, const QVariant& r) const {
    if (VarIsText(l) || l.typeId() == QMetaType::Double || l.typeId() == QMetaType::Float) {
        return RightTrimmed(VarToStr(l)).compare(RightTrimmed(VarToStr(r)),
                                                CaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    }
    if (VarIsDate(l)) {
        // To the second, as both format.
        auto fmt = [](const QVariant& v) -> QString {
            if (VarIsNull(v)) return QString();
            QDateTime dt;
            if (VarIsDate(v)) dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            else if (VarIsText(v)) { if (!TryStrToDateTime(v.toString(), dt)) return v.toString(); }
            else dt = FloatToDateTime(VarToFloat(v));
            // Milliseconds are cut off by this format, so times within the same second are equal.
            return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        };
        return fmt(l) == fmt(r);
    }
    return VarEquals(l, r);
}

// Works a node out by first working out its operands. An operator added to the parser needs its
// case here too, or evaluation raises one of the "Missing" errors.
QVariant TThinFilterTreeReader::Eval(const TFilterNode* n) {
    switch (n->NodeClass) {
    case 1: {
        const QVariant v = Eval(n->Args[0].get());
        switch (n->Operator) {
        // Operators 1 and 2 are IS NULL and IS NOT NULL, both decided by comparing with a null
        // text.
        case 1: return VarEquals(v, QString());
        case 2: return !VarEquals(v, QString());
        // Null counts as false, so NOT of a null value is true.
        case 9: return !FilterTruth(v);
        case 15:
            // Null stays null under a minus sign instead of turning into 0.
            if (VarIsNull(v)) return QVariant();
            if (IsIntegral(v)) return -v.toLongLong();
            return -VarToFloat(v);
        default:
            throw EDatabaseError(QStringLiteral("Missing Unary Filter Eval:%1").arg(n->Operator));
        }
    }
    case 2: {
        // IN is handled before the two operands are evaluated, because its second one is a class 6
        // list for which Eval has no case. The search stops at the first equal value.
        if (n->Operator == 31) {
            const QVariant l = Eval(n->Args[0].get());
            for (const auto& e : n->Args[1]->Args)
                if (Equality(l, Eval(e.get()))) return true;
            return false;
        }
        const QVariant l = Eval(n->Args[0].get());
        const QVariant r = Eval(n->Args[1].get());
        switch (n->Operator) {
        case 3: return Equality(l, r);
        case 4: return VarCompareValue(l, r) != 0;
        case 5: return VarCompareValue(l, r) > 0;
        case 6: return VarCompareValue(l, r) < 0;
        case 7: return VarCompareValue(l, r) >= 0;
        case 8: return VarCompareValue(l, r) <= 0;
        // Both sides have been evaluated by now, so there is no short cut: in "A <> 0 AND B / A >
        // 1" the division still runs, and raises its error, when A is 0.
        case 10: { const bool a = FilterTruth(l), b = FilterTruth(r); return a && b; }
        case 11: { const bool a = FilterTruth(l), b = FilterTruth(r); return a || b; }
        case 16: case 17: case 18: case 19: case 20: case 21: {
            // Arithmetic with a null gives null, which FilterTruth takes as false.
            if (VarIsNull(l) || VarIsNull(r)) return QVariant();
            // Two texts are joined by "+", even if they look like numbers: '1' + '2' gives "12".
            // If just one side is a text, both are added as numbers.
            if (n->Operator == 16 && VarIsText(l) && VarIsText(r)) return l.toString() + r.toString();
            // Division is left out so that it keeps its fraction: 7 / 2 gives 3.5.
            if (IsIntegral(l) && IsIntegral(r) && n->Operator != 19) {
                const qlonglong a = l.toLongLong(), b = r.toLongLong();
                switch (n->Operator) {
                case 16: return a + b;
                case 17: return a - b;
                case 18: return a * b;
                default:
                    if (b == 0) throw EDatabaseError(QStringLiteral("Division by zero"));
                    return n->Operator == 20 ? a / b : a % b;
                }
            }
            const double a = VarToFloat(l), b = VarToFloat(r);
            switch (n->Operator) {
            case 16: return a + b;
            case 17: return a - b;
            case 18: return a * b;
            case 19:
                if (b == 0) throw EDatabaseError(QStringLiteral("Division by zero"));
                return a / b;
            default:
                if (qint64(b) == 0) throw EDatabaseError(QStringLiteral("Division by zero"));
                return n->Operator == 20 ? double(qint64(a) / qint64(b)) : double(qint64(a) % qint64(b));
            }
        }
        case 24: return VarCompareValue(l, r) < 0 ? Eval(n->Args[0].get()) : Eval(n->Args[1].get());
        case 25: return VarCompareValue(l, r) > 0 ? Eval(n->Args[0].get()) : Eval(n->Args[1].get());
        // LIKE asks whether the left text begins with the right one: "Abc" LIKE 'Ab' is true. An
        // empty right side matches every text.
        case 30: {
            const QString a = VarToStr(l);
            QString b = VarToStr(r);
            if (b.endsWith(QChar(0))) b.chop(1);
            return a.size() >= b.size() && a.startsWith(b, Qt::CaseSensitive);
        }
        default:
            throw EDatabaseError(QStringLiteral("Missing Binary Filter Eval:%1").arg(n->Operator));
        }
    }
    case 3: {
        const QString value = VarToStr(Eval(n->Args[0].get()));
        QString pattern = VarToStr(Eval(n->Args[1].get()));
        while (pattern.endsWith(QChar(0))) pattern.chop(1);
        const Qt::CaseSensitivity cs = CaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // A value shorter than the pattern is compared whole and so fails: "A" does not match
        // "Ab". An empty pattern, from a filter of '*' alone, matches every value.
        auto partial = [&](const QString& pat) { return value.left(pat.size()).compare(pat, cs) == 0; };
        switch (n->Operator) {
        case 3:
            // The parser took the star off, so it is put back here: with partial compare switched
            // off, 'Ab*' matches just the text "Ab*", trailing spaces aside.
            if (NoPartialCompare()) return RightTrimmed(value).compare(RightTrimmed(pattern + u'*'), cs) == 0;
            return partial(pattern);
        case 30:
            return partial(NoPartialCompare() ? pattern + u'*' : pattern);
        default:
            throw EDatabaseError(QStringLiteral("Missing Extended Filter Eval:%1").arg(n->Operator));
        }
    }
    case 4:
        // The field is read anew at each evaluation, so the dataset must be serving the record to
        // be tested when Evaluate is called.
        return n->Field->AsVariant();
    case 5:
        return n->Constant;
    default:
        throw EDatabaseError(QStringLiteral("Missing nodeType Filter Eval:%1").arg(n->NodeClass));
    }
}
