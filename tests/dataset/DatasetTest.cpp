#include "ThinNet/ThinDataSet.h"
#include "platform/data/FieldProperties.h"
#include "platform/data/Formats.h"

#include <QDataStream>

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A small table: ID integer, NAME text 10, QTY float, DAY date, MEMO memo.
std::unique_ptr<TThinDataSet> MakeTable(const QList<QVariantList>& rows) {
    auto ds = std::make_unique<TThinDataSet>();
    ds->Name = "ThinT";
    ds->FastFields << "ID,3,0" << "NAME,1,10" << "QTY,6,0" << "DAY,9,0" << "MEMO,16,0";
    ds->Open();
    for (const auto& r : rows) ds->AppendRecord(r);
    ds->First();
    return ds;
}

QStringList Names(TDataSet* ds) {
    QStringList out;
    ds->First();
    while (!ds->Eof()) { out << ds->FieldByName("NAME")->AsString(); ds->Next(); }
    return out;
}

QString ErrorOf(const std::function<void()>& f) {
    try { f(); } catch (const EDatabaseError& e) { return e.Message(); }
    return QString();
}

}  // namespace

TEST(Formats, NumberAndDatePictures) {
    struct Case { const char* fmt; double v; const char* want; } cases[] = {
        {"#,0.00", 1234567.891, "1,234,567.89"}, {"#,0.00", -5, "-5.00"}, {"#0.0", 0.05, "0.1"},
        {"#,###", 0, ""}, {"#,##0.###", 2.5, "2.5"}, {"0.000", 1.23456, "1.235"}, {"#,0", 999.5, "1,000"},
        {"#.##", 0.5, ".5"}, {"", 1.5, "1.5"}, {"#,0.00;(#,0.00)", -3, "(3.00)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.v), c.want) << c.fmt << " " << c.v;
    const QDateTime dt(QDate(2024, 3, 7), QTime(14, 5));
    EXPECT_EQ(DateToStr(dt.date()), "03/07/24");
    EXPECT_EQ(TimeToStr(dt.time()), "14:05");
    EXPECT_EQ(FormatDateTime("mm/dd/yyyy hh:nn", dt), "03/07/2024 14:05");
    EXPECT_EQ(StrToDate("3/7/24"), QDate(2024, 3, 7));
    EXPECT_EQ(DayNumberToDate(DateToDayNumber(QDate(1899, 12, 30))), QDate(1899, 12, 30));
    EXPECT_EQ(DateToDayNumber(QDate(1899, 12, 30)), Formats::DateDelta);
    EXPECT_EQ(FloatToStr(1234567.125), "1234567.125");
    // Plain text in the everyday range, the exponent only for extremes; whole numbers and
    // fractions alike.
    const struct {
        double v;
        const char* want;
    } plain[] = {
        {0, "0"}, {-0.0, "0"}, {458, "458"}, {-3, "-3"}, {25.5, "25.5"}, {0.1, "0.1"}, {-0.00005, "-5E-05"},
        {999999999999999, "999999999999999"}, {-999999999999999, "-999999999999999"}, {1e15, "1E+15"},
        {-1e15, "-1E+15"}, {1e20, "1E+20"}, {123456789012.5, "123456789012.5"}, {1e-5, "1E-05"}, {0.0001, "0.0001"},
    };
    for (const auto& c : plain) EXPECT_EQ(FloatToStr(c.v), c.want) << c.v;
    EXPECT_THROW(StrToFloat("1x"), EConvertError);
}

TEST(Utf8, CutNeverSplitsACharacter) {
    const QByteArray s = QString::fromUtf8("AB\xc3\xa9\xe2\x82\xac").toUtf8();  // A B é €
    struct Case { int max; int want; } cases[] = {{2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 7}};
    for (auto c : cases) EXPECT_EQ(Utf8Prefix(s, c.max).size(), c.want) << c.max;
}

TEST(RecordList, LayoutTextAndNulls) {
    TThinDBList l;
    l.AddField("A", ftString, 5);
    l.AddField("B", ftInteger, 0);
    l.AddField("W", ftWideString, 6);
    l.AddField("G", ftGuid, 0);
    l.PrepareLayout();
    EXPECT_EQ(l.Fields[1].Offset, 5);
    EXPECT_EQ(l.Fields[2].Size, 6);   // wide text has real room in the record
    EXPECT_EQ(l.Fields[3].Size, 38);
    EXPECT_EQ(l.NullWordCount(), 2);
    EXPECT_EQ(l.RecordSize(), 5 + 4 + 6 + 38 + 8);
    l.AddRecord(1);
    char* b = l.RecordBuffer(0);
    EXPECT_TRUE(l.IsFieldNull(b, 0) && l.IsFieldNull(b, 1));  // a new record is all NULL
    l.SetFieldText(0, 0, false, "ABCDE");
    EXPECT_EQ(l.GetText(b, 0), "ABCDE");                        // full width, no terminator
    l.SetFieldText(0, 0, false, "ABCDEFG");
    EXPECT_EQ(l.GetText(b, 0), "ABCDE");
    l.SetFieldText(0, 2, false, QString::fromUtf8("ab\xe2\x82\xac\xe2\x82\xac").toUtf8());
    EXPECT_EQ(l.GetText(b, 2), QString::fromUtf8("ab\xe2\x82\xac").toUtf8());
    l.SetFieldInt32(0, 1, false, -7);
    EXPECT_EQ(l.GetInt32(b, 1), -7);
    EXPECT_FALSE(l.IsFieldNull(b, 1));
    EXPECT_THROW(l.SetFieldInt32(1, 1, false, 0), EAssertionFailed);
    EXPECT_THROW(l.Exchange(0, 3), EAssertionFailed);
}

TEST(RecordList, SortOrderAndTies) {
    TThinDBList l;
    l.AddField("K", ftInteger, 0);
    l.PrepareLayout();
    // RecordNo: value (0 = NULL)
    const int vals[] = {5, 0, 3, 5, 0, 3};
    for (int i = 0; i < 6; ++i) {
        l.AddRecord(i + 1);
        if (vals[i]) l.SetFieldInt32(i, 0, false, vals[i]);
    }
    auto order = [&] { QList<int> o; for (int i = 0; i < l.Count(); ++i) o << l.RecordNoAt(i); return o; };
    l.Sort(0, false);
    EXPECT_EQ(order(), (QList<int>{2, 5, 3, 6, 1, 4}));
    l.Sort(0, true);
    EXPECT_EQ(order(), (QList<int>{1, 4, 3, 6, 2, 5}));  // equal values keep RecordNo order
}

// Rows dropped from the top (a dataset emptied through its cursor) and anywhere else,
// inserted, sorted, exchanged, streamed: the list holds what a plain list of the same
// operations holds, in its order, each row with its own value.
TEST(RecordList, FollowsAPlainListThroughAnyMixOfOperations) {
    TThinDBList l;
    l.AddField("K", ftInteger, 0);
    l.PrepareLayout();
    std::vector<std::pair<int, int>> model;  // RecordNo, value
    QRandomGenerator rnd(7);
    int next = 1;
    const auto add = [&](int at) {
        const int value = int(rnd.bounded(1000));
        if (at < 0) { l.AddRecord(next); at = l.Count() - 1; model.push_back({next, value}); }
        else { l.InsertRecord(at, next); model.insert(model.begin() + at, {next, value}); }
        l.SetFieldInt32(at, 0, false, value);
        ++next;
    };
    const auto same = [&](int step) {
        ASSERT_EQ(l.Count(), int(model.size())) << step;
        for (int i = 0; i < l.Count(); ++i) {
            ASSERT_EQ(l.RecordNoAt(i), model[size_t(i)].first) << step << " row " << i;
            ASSERT_EQ(l.GetFieldInt32(i, 0), model[size_t(i)].second) << step << " row " << i;
        }
        int max = 0;
        for (const auto& m : model) max = std::max(max, m.first);
        EXPECT_EQ(l.MaxRecordNo(), max) << step;
        if (!model.empty()) {
            const auto& mid = model[model.size() / 2];
            EXPECT_EQ(l.IndexOfRecordNo(mid.first), int(model.size() / 2)) << step;
        }
    };
    for (int i = 0; i < 300; ++i) add(-1);
    for (int step = 0; step < 3000; ++step) {
        const int n = l.Count();
        switch (rnd.bounded(10)) {
        case 0: case 1: case 2: case 3:  // the top row, most of all
            if (n) { l.Delete(0); model.erase(model.begin()); }
            break;
        case 4:
            if (n) { const int at = int(rnd.bounded(n)); l.Delete(at); model.erase(model.begin() + at); }
            break;
        case 5: add(-1); break;
        case 6: add(int(rnd.bounded(n + 1))); break;
        case 7:
            if (n > 1) {
                const int a = int(rnd.bounded(n)), b = int(rnd.bounded(n));
                l.Exchange(a, b);
                std::swap(model[size_t(a)], model[size_t(b)]);
            }
            break;
        case 8:
            if (rnd.bounded(20) == 0) {
                l.Sort(0, false);
                std::stable_sort(model.begin(), model.end(), [](auto& a, auto& b) { return a.first < b.first; });
                std::stable_sort(model.begin(), model.end(), [](auto& a, auto& b) { return a.second < b.second; });
            }
            break;
        case 9:
            if (rnd.bounded(20) == 0) {
                QByteArray bytes;
                l.SaveToStream(bytes);
                TThinValueReader r(bytes.constData(), bytes.size());
                TThinDBList back;
                back.LoadFromStream(r);
                l.Swap(back);
            }
            break;
        }
        same(step);
        if (HasFailure()) return;
    }
    while (l.Count()) { l.Delete(0); model.erase(model.begin()); }
    same(-1);
    EXPECT_EQ(l.MaxRecordNo(), 0);
    add(-1);
    same(-2);
}

TEST(BlobList, NextIdSkipsTheLastId) {
    TThinBlobList b;
    b.AddBlob("x", 1);                        // id 1
    b.LastBlobId = 0;
    // last item has id LastBlobId + 1: the next id jumps over it, LastBlobId advances by one
    EXPECT_EQ(b.NextBlobId(), 2);
    EXPECT_EQ(b.LastBlobId, 1);
    const qint32 id = b.AddBlob("data", 2);
    ASSERT_NE(b.FindBlob(id, 2), nullptr);
    EXPECT_EQ(b.FindBlob(id, 1), nullptr);
    b.DeleteBlob(id, 2);
    EXPECT_EQ(b.FindBlob(id, 2), nullptr);
}

TEST(DatasetStream, RoundTripIsByteTransparent) {
    auto ds = MakeTable({{1, "A\xc3\xa9", 1.5, QDate(2024, 1, 2), "memo"}, {2, QVariant(), QVariant(), QVariant(), QVariant()}});
    ds->First();
    ds->Edit();
    static_cast<TBlobField*>(ds->FieldByName("MEMO"))->SetAsBytes(QByteArray("\x00\xff\x80zz", 5));
    ds->Post();
    const QByteArray s = ds->SaveToString();
    auto copy = TThinDataSet::CreateFromString(s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->RecordCount(), 2);
    copy->First();
    EXPECT_EQ(copy->FieldByName("NAME")->AsString(), QString::fromUtf8("A\xc3\xa9"));
    EXPECT_EQ(copy->FieldByName("DAY")->AsDateTime().date(), QDate(2024, 1, 2));
    EXPECT_EQ(copy->FieldByName("MEMO")->AsBytes(), QByteArray("\x00\xff\x80zz", 5));
    copy->Next();
    EXPECT_TRUE(copy->FieldByName("NAME")->IsNull());
    EXPECT_EQ(copy->SaveToString(), s);
    EXPECT_FALSE(TThinDataSet::CreateFromString(QByteArray()));
    // an empty dataset still writes the three sections and the full field list
    auto empty = MakeTable({});
    const QByteArray e = empty->SaveToString();
    for (const char* sec : {"TThinFieldList", "TThinDBList", "TThinBlobList", "MEMO"}) EXPECT_TRUE(e.contains(sec)) << sec;
}

// A field list is taken only as the list itself would lay it out: numbered by place, and
// each field as large as its kind.  Anything else reads values past their slots or files
// blobs under another field.
TEST(DatasetStream, FieldListMustBeTheListsOwnLayout) {
    struct Item { qint32 no, size, offset, type; QByteArray name = "F"; };
    struct Case { const char* name; std::vector<Item> items; bool good; };
    const Case cases[] = {
        {"as built", {{1, 4, 0, ftInteger}, {2, 10, 4, ftString}, {3, 4, 14, ftMemo}}, true},
        {"numbered out of place", {{1, 4, 0, ftInteger}, {38, 10, 4, ftString}}, false},
        {"integer in two bytes", {{1, 10, 0, ftString}, {2, 2, 10, ftInteger}}, false},
        {"date in four bytes", {{1, 4, 0, ftDate}}, false},
        {"unknown kind with room", {{1, 8, 0, 99}}, false},
        {"offset off by one", {{1, 4, 0, ftInteger}, {2, 10, 5, ftString}}, false},
        {"name not UTF-8", {{1, 4, 0, ftInteger, "\x8a" "EMO"}}, false},
        {"name in UTF-8", {{1, 4, 0, ftInteger, "M\xc3\xa9MO"}}, true},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        TThinValueWriter w(bytes);
        w.WriteString(QByteArray("TThinFieldList"));
        w.WriteListBegin();
        int n = 0;
        for (const Item& it : c.items) {
            for (qint32 v : {it.no, it.size, it.offset, it.type}) w.WriteInteger(v);
            w.WriteString(it.name + QByteArray::number(++n));
        }
        w.WriteListEnd();
        TThinFieldList list;
        TThinValueReader r(bytes.constData(), bytes.size());
        if (c.good) {
            EXPECT_NO_THROW(list.LoadFromStream(r)) << c.name;
            EXPECT_EQ(list.Count(), int(c.items.size())) << c.name;
        } else {
            EXPECT_THROW(list.LoadFromStream(r), EThinStreamError) << c.name;
            EXPECT_EQ(list.Count(), 0) << c.name;
        }
    }
}

TEST(DatasetStream, BadStreamKeepsTheRows) {
    auto ds = MakeTable({{1, "ONE"}, {2, "TWO"}});
    const QByteArray good = ds->SaveToString();
    QByteArray flipped = good;
    flipped[good.indexOf("TThinDBList") + 12] = 0x7f;  // list mark of the record section
    const QByteArray bad[] = {good.left(good.size() / 2), good.left(3), flipped, QByteArray("junk")};
    auto other = MakeTable({{9, "KEEP"}});
    for (const QByteArray& b : bad) {
        const QString err = ErrorOf([&] { other->LoadFromStream(b); });
        EXPECT_TRUE(err.startsWith("Dataset stream is")) << err.toStdString();
        EXPECT_EQ(Names(other.get()), QStringList{"KEEP"});
    }
    other->LoadFromStream(good);
    EXPECT_EQ(Names(other.get()), (QStringList{"ONE", "TWO"}));
}

TEST(Dataset, EditingNavigationAndEvents) {
    auto ds = MakeTable({{1, "A"}, {2, "B"}, {3, "C"}});
    QStringList log;
    ds->BeforePost = [&](TDataSet*) { log << "BeforePost"; };
    ds->AfterPost = [&](TDataSet*) { log << "AfterPost"; };
    ds->AfterScroll = [&](TDataSet*) { log << "AfterScroll"; };
    ds->OnNewRecord = [&](TDataSet* d) { d->FieldByName("QTY")->SetAsFloat(7); };
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
    ds->Append();
    EXPECT_EQ(ds->FieldByName("QTY")->AsFloat(), 7);
    ds->FieldByName("NAME")->SetAsString("");
    EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());  // empty text reads back as NULL
    ds->FieldByName("ID")->SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_TRUE(log.contains("BeforePost") && log.contains("AfterPost"));
    // a validator that aborts leaves the record in edit state, unposted
    ds->BeforePost = [](TDataSet*) { Abort(); };
    ds->Edit();
    ds->FieldByName("ID")->SetAsInteger(40);
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
    // deleting the last record moves to the new last
    ds->Last();
    ds->Delete();
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
    EXPECT_THROW(ds->FieldByName("ID")->SetAsInteger(1), EDatabaseError);  // browse state
    EXPECT_EQ(ErrorOf([&] { ds->FieldByName("NOPE"); }), "ThinT:Field 'NOPE' not found");
    // bookmarks
    ds->First();
    ds->Next();
    const TBookmark b = ds->GetBookmark();
    ds->First();
    ds->GotoBookmark(b);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "B");
    EXPECT_TRUE(ds->BookmarkValid(b));
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(b));
}

// Emptying a dataset drops its rows at once: no delete events, the blobs go with their
// rows, an edit under way ends, and the dataset takes new rows after.
TEST(Dataset, ClearRecordsEmptiesAtOnce) {
    auto ds = MakeTable({{1, "A", 1.0, QDate(2024, 1, 2), "m1"}, {2, "B"}, {3, "C", 3.0, QVariant(), "m3"}});
    int deletes = 0, scrolls = 0;
    ds->BeforeDelete = [&](TDataSet*) { ++deletes; };
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    ds->ReadOnly = true;
    ds->ClearRecords();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->Blobs().Count(), 0);
    EXPECT_EQ(deletes, 0);
    EXPECT_GE(scrolls, 1) << "watchers of the cursor learn it moved";
    EXPECT_TRUE(ds->ReadOnly);
    ds->ReadOnly = false;
    ds->AppendRecord({4, "D", 4.0, QVariant(), "m4"});
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("E");
    ds->ClearRecords();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(ds->IsEmpty());
    ds->AppendRecord({5, "F"});
    ds->First();
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "F");
    EXPECT_EQ(ds->RecordCount(), 1);
}

// Date and time fields give their texts and values without building a date-time; each
// must read as the date-time path reads it.
TEST(Dataset, DateAndTimeFieldsReadAsTheirDateTime) {
    auto ds = std::make_unique<TThinDataSet>();
    ds->FastFields << "DAY,9,0" << "AT,10,0";
    ds->Open();
    const QList<QVariantList> rows = {
        {QDate(2024, 3, 7), QTime(14, 5, 9, 120)}, {QDate(1899, 12, 30), QTime(0, 0)},
        {QDate(2000, 2, 29), QTime(23, 59, 59, 999)}, {QDate(1, 1, 1), QTime(12, 0)}, {QVariant(), QVariant()},
    };
    for (const auto& r : rows) ds->AppendRecord(r);
    const QStringList formats = {"", "mm/dd/yyyy", " mmm dd, yyyy ", "dddd d mmmm yy", "ddddd", "c",
                                 "hh:nn am/pm", "h:n:s.zzz a/p", "t", "tt", "'day' d \"of\" m"};
    TField* day = ds->FieldByName("DAY");
    TField* at = ds->FieldByName("AT");
    ds->First();
    for (int row = 0; !ds->Eof(); ds->Next(), ++row) {
        for (TField* f : {day, at}) {
            const QDateTime dt = f->AsDateTime();
            const bool isDay = f == day;
            for (const QString& fmt : formats) {
                f->DisplayFormat = fmt;
                const QString want = f->IsNull() ? QString()
                                     : !fmt.isEmpty() ? FormatDateTime(fmt, dt)
                                     : isDay ? FormatDateTime(Formats::ShortDateFormat, dt)
                                             : FormatDateTime(Formats::LongTimeFormat, QDateTime(QDate(2000, 1, 1), dt.time()));
                EXPECT_EQ(f->DisplayText(), want) << row << " " << fmt.toStdString();
            }
            f->DisplayFormat.clear();
            EXPECT_EQ(f->AsString(), f->DisplayText()) << row;
            const QVariant v = f->AsVariant();
            if (f->IsNull()) {
                EXPECT_FALSE(v.isValid()) << row;
            } else {
                EXPECT_EQ(v, isDay ? QVariant(dt.date()) : QVariant(dt.time())) << row;
                EXPECT_EQ(f->AsDate(), dt.date()) << row;
            }
        }
    }
    // A stored day number of 0 or less is no date: empty text, as before.
    ds->First();
    ds->Edit();
    const qint32 none = 0;
    day->SetData(&none);
    EXPECT_TRUE(day->DisplayText().isEmpty());
    EXPECT_FALSE(day->AsDate().isValid());
    ds->Cancel();
}

TEST(Dataset, PersistentFieldMissingFromDefinitions) {
    TThinDataSet ds;
    ds.Name = "ThinP";
    ds.FastFields << "ID,3,0";
    ds.AddField<TStringField>("GONE");
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "ThinP:Field 'GONE' not found");
    EXPECT_FALSE(ds.Active());
}

TEST(Dataset, FieldsAreFoundByNameInAnyCaseAndOnlyByTheWholeName) {
    TThinDataSet ds;
    ds.Name = "ThinN";
    ds.FastFields << "ID,3,0" << "Name,1,10" << "NAME_2,1,10" << QStringLiteral("Straße,1,10")
                  << QStringLiteral("Ärger,1,10");
    ds.Open();
    struct Case { QString name; const char* found; } cases[] = {
        {"name", "Name"},   {"NAME", "Name"},  {"name_2", "NAME_2"}, {"id", "ID"},
        {"NAM", nullptr},   {"NAMEX", nullptr}, {"NAME_", nullptr},   {"", nullptr},
        {QStringLiteral("STRASSE"), nullptr}, {QStringLiteral("STRAẞE"), "Straße"},
        {QStringLiteral("äRGER"), "Ärger"},
    };
    for (const auto& c : cases) {
        TField* f = ds.FindField(c.name);
        EXPECT_EQ(f ? f->FieldName : QString(), QString::fromUtf8(c.found ? c.found : "")) << c.name.toStdString();
    }
}

TEST(Dataset, SortLocateLookup) {
    auto ds = MakeTable({{1, "beta", 2.0}, {2, "Alpha", 1.0}, {3, "gamma", 2.0}, {4, "alpha", 3.0}});
    ds->SortByField("NAME", false);
    EXPECT_EQ(Names(ds.get()), (QStringList{"Alpha", "alpha", "beta", "gamma"}));
    ds->SortByField("NAME", true);
    EXPECT_EQ(Names(ds.get()), (QStringList{"gamma", "beta", "Alpha", "alpha"}));
    EXPECT_EQ(ErrorOf([&] { ds->SortByField("NOPE", false); }), "NOPE not found.");

    struct Case { const char* keys; QVariant values; TLocateOptions opt; int wantId; } cases[] = {
        {"NAME", "alpha", {}, 4},
        {"NAME", "ALPHA", loCaseInsensitive, 2},
        {"NAME", "gam", loPartialKey, 3},
        {"NAME", "GAM", loPartialKey | loCaseInsensitive, 3},
        {"NAME", "gam", {}, 0},
        {"QTY;NAME", QVariantList{2.0, "gamma"}, {}, 3},
        {"ID", "3", {}, 3},
    };
    for (const auto& c : cases) {
        ds->First();
        ds->Next();
        const int before = ds->FieldByName("ID")->AsInteger();
        const bool found = ds->Locate(c.keys, c.values, c.opt);
        EXPECT_EQ(found, c.wantId != 0) << c.keys << " " << c.values.toString().toStdString();
        EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), found ? c.wantId : before) << c.keys;
    }
    ds->First();
    EXPECT_EQ(ds->Lookup("ID", 3, "NAME").toString(), "gamma");
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
    EXPECT_FALSE(ds->Lookup("ID", 99, "NAME").isValid());
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
}

TEST(Dataset, FilterExpressions) {
    auto ds = MakeTable({{1, "ABC  ", 4, QDate(2024, 1, 2)}, {2, "AB%X", 6, QDate(2024, 1, 3)},
                         {3, "abd", 9, QVariant()}, {4, "X  ", 10}, {5, "X", 5}});
    struct Case { const char* filter; TFilterOptions opt; QList<int> ids; } cases[] = {
        {"NAME = 'abc  '", foCaseInsensitive, {1}},
        {"NAME = 'AB*'", {}, {1, 2}},
        {"NAME = 'AB*'", foCaseInsensitive, {1, 2, 3}},
        {"NAME = 'AB*'", foNoPartialCompare, {}},
        {"NAME LIKE 'AB%'", {}, {2}},
        {"QTY > 5 AND QTY < 10", {}, {2, 3}},
        {"ID IN (1, 2, 3)", {}, {1, 2, 3}},
        {"NOT (NAME = 'X')", {}, {1, 2, 3}},
        {"NAME <> 'X'", {}, {1, 2, 3, 4}},
        {"DAY = '01/03/2024'", {}, {2}},
        {"DAY IS NULL", {}, {3, 4, 5}},
        {"(ID + 1) * 2 = 6", {}, {2}},
    };
    for (const auto& c : cases) {
        ds->SetFilterOptions(c.opt);
        ds->SetFilter(c.filter);
        ds->SetFiltered(true);
        QList<int> got;
        for (ds->First(); !ds->Eof(); ds->Next()) got << ds->FieldByName("ID")->AsInteger();
        EXPECT_EQ(got, c.ids) << c.filter;
        EXPECT_EQ(ds->ViewRowCount(), c.ids.size()) << c.filter;
        ds->SetFiltered(false);
    }
    ds->SetFilter("ID = 2");
    struct Bad { const char* text; int pos; } bad[] = {{"ID = ", 6}, {"ID = (1", 8}, {"NOPE = 1", 1}, {"ID = 'x", 6}};
    for (const auto& b : bad) {
        try {
            ds->SetFilter(b.text);
            ADD_FAILURE() << b.text;
        } catch (const EFilterError& e) {
            EXPECT_EQ(e.Position, b.pos) << b.text << " " << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString("position %1").arg(b.pos)));
        }
        EXPECT_EQ(ds->Filter(), "ID = 2");  // the previous filter stays
    }
    ds->SetFiltered(true);
    ds->First();
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
    ds->SetFiltered(false);
    // an OnFilterRecord handler
    ds->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() % 2 == 0; };
    ds->SetFilter("");
    ds->SetFiltered(true);
    EXPECT_EQ(ds->VisibleRecordCount(), 2);
    ds->ClearRecords();  // deletes only the visible records
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 3);
}

TEST(Dataset, MasterDetail) {
    auto master = MakeTable({{1, "M1"}, {2, "M2"}});
    auto detail = MakeTable({{1, "D1a"}, {2, "D2a"}, {1, "D1b"}});
    TDataSource ds(master.get());
    detail->DetailFilter = "ID";
    detail->SetMasterFields("ID");
    detail->SetMasterSource(&ds);
    EXPECT_EQ(Names(detail.get()).size(), 3);  // not filtered: all rows
    detail->SetFiltered(true);
    EXPECT_EQ(Names(detail.get()), (QStringList{"D1a", "D1b"}));
    master->Next();
    EXPECT_EQ(Names(detail.get()), QStringList{"D2a"});
    TDataSource back(detail.get());
    EXPECT_EQ(ErrorOf([&] { master->SetMasterSource(&back); }), "Circular Reference to DataSource");
}

TEST(Dataset, CalculatedFieldsAndLinks) {
    TThinDataSet ds;
    ds.FastFields << "ID,3,0" << "NAME,1,8";
    auto* dbl = ds.AddField<TIntegerField>("DOUBLE_ID", fkCalculated);
    ds.AddField<TIntegerField>("ID");
    ds.AddField<TStringField>("NAME", fkData, 8);
    ds.OnCalcFields = [](TDataSet* d) { d->FieldByName("DOUBLE_ID")->SetAsInteger(d->FieldByName("ID")->AsInteger() * 2); };
    ds.Open();
    for (int i : {3, 1, 2}) ds.AppendRecord({QVariant(), i, QString("N%1").arg(i)});
    ds.First();
    EXPECT_EQ(dbl->AsInteger(), 6);
    ds.SortByField("DOUBLE_ID", false);
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) ids << ds.FieldByName("ID")->AsInteger();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    EXPECT_EQ(ds.ViewValue(2, dbl).toInt(), 6);

    struct Link : TDataLink {
        QStringList log;
        void ActiveChanged() override { log << QString("active %1").arg(Active()); }
        void RecordChanged(TField* f) override { log << (f ? "field " + f->FieldName : QString("record")); }
        void EditingChanged() override { log << QString("editing %1").arg(Editing()); }
    } link;
    TDataSource src(&ds);
    link.SetDataSource(&src);
    EXPECT_EQ(link.log, QStringList{"active 1"});
    link.log.clear();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("Z");
    ds.Post();
    EXPECT_TRUE(link.log.contains("editing 1") && link.log.contains("field NAME") && link.log.contains("editing 0"));
    link.log.clear();
    ds.DisableControls();
    ds.Next();
    ds.Next();
    EXPECT_TRUE(link.log.isEmpty());
    ds.EnableControls();
    EXPECT_EQ(link.log, QStringList{"record"});
}

TEST(Dataset, ControlsDisabledForAScope) {
    auto ds = MakeTable({{1, "A", 1.0, QVariant(), QVariant()}, {2, "B", 2.0, QVariant(), QVariant()}});
    struct Link : TDataLink {
        int changes = 0;
        void RecordChanged(TField*) override { ++changes; }
    } link;
    TDataSource src(ds.get());
    link.SetDataSource(&src);

    // Nested scopes, the inner one left by an exception: one change when the outer goes.
    try {
        TControlsDisabled outer(ds.get());
        ds->Next();
        try {
            TControlsDisabled inner(ds.get());
            EXPECT_EQ(ds->DisableControlsCount(), 2);
            ds->Prior();
            throw std::runtime_error("left early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ds->DisableControlsCount(), 1);
        EXPECT_EQ(link.changes, 0);
    } catch (...) {
        ADD_FAILURE() << "the outer scope got the exception";
    }
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(link.changes, 1);

    // A scope whose routine enables once too often or disables without enabling: a
    // warning names the dataset, and the scopes around it keep their count.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    for (const int extra : {-1, +1}) {
        TControlsDisabled outer(ds.get());
        {
            TControlsDisabled inner(ds.get());
            if (extra < 0) ds->EnableControls();
            else ds->DisableControls();
        }
        EXPECT_EQ(ds->DisableControlsCount(), 1) << extra;
    }
    qInstallMessageHandler(previous);
    EXPECT_FALSE(ds->ControlsDisabled());
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains("ThinT")) << warnings[0].toStdString();
}

TEST(FieldConstraint, FirstFieldNameBecomesTheFieldsOwn) {
    const struct { const char* constraint; const char* field; const char* want; } cases[] = {
        {"x > 0", "QTY", "QTY > 0"},
        {"Value >= 0 and VALUE <= 10", "QTY", "QTY >= 0 and QTY <= 10"},
        {"NOT x = 'x'", "NAME", "NOT NAME = 'x'"},             // keyword skipped, quoted text kept
        {"'a x' <> x and \"x\" <> x", "N", "'a x' <> N and \"x\" <> N"},
        {"QTY_ON_HAND >= 0", "QTY_ON_HAND", "QTY_ON_HAND >= 0"},  // an underscore does not end the name
        {"v > 0 and vmax > v", "Q", "Q > 0 and vmax > Q"},      // whole words only
        {"1 < 2", "Q", "1 < 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConstraintExpression(c.constraint, c.field), QString::fromLatin1(c.want)) << c.constraint;
}

TEST(FieldConstraint, ARefusedValueLeavesTheOldOneAndSaysWhy) {
    auto ds = MakeTable({{1, "A", 5.0}});
    TField* qty = ds->FieldByName("QTY");
    qty->CustomConstraint = "value >= 0 and value <= ID * 10";  // may read other fields
    qty->ConstraintErrorMessage = "Quantity out of range";
    TField* name = ds->FieldByName("NAME");
    name->CustomConstraint = "n <> 'BAD'";
    const struct { TField* field; QVariant value; QString error; QVariant after; } cases[] = {
        {qty, 7.5, "", 7.5},
        {qty, -1.0, "Quantity out of range", 7.5},
        {qty, 11.0, "Quantity out of range", 7.5},
        {qty, 10.0, "", 10.0},
        {name, "OK", "", "OK"},
        {name, "BAD", "Field 'NAME' does not meet its constraint n <> 'BAD'", "OK"},
    };
    ds->Edit();
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { c.field->SetAsVariant(c.value); }), c.error) << c.value.toString().toStdString();
        EXPECT_EQ(c.field->AsVariant(), c.after) << c.value.toString().toStdString();
    }
    ds->Post();
    EXPECT_EQ(qty->AsFloat(), 10.0);
    EXPECT_EQ(name->AsString(), "OK");

    // a new record: the refused value leaves the field NULL as it was
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(2);
    EXPECT_EQ(ErrorOf([&] { qty->SetAsFloat(-3); }), "Quantity out of range");
    EXPECT_TRUE(qty->IsNull());
    ds->Cancel();

    qty->CustomConstraint = "value >> 0";  // does not parse: refused, value kept
    ds->Edit();
    EXPECT_FALSE(ErrorOf([&] { qty->SetAsFloat(1); }).isEmpty());
    EXPECT_EQ(qty->AsFloat(), 10.0);
    ds->Cancel();
}

TEST(FieldProperties, CopyByKindAndPosition) {
    auto src = MakeTable({});
    auto dst = MakeTable({});
    TField* sQty = src->FieldByName("QTY");
    sQty->SetDisplayLabel("Quantity");
    sQty->SetDisplayWidth(9);
    sQty->DisplayFormat = "#,0.00";
    sQty->EditFormat = "0.00";
    sQty->Currency = true;
    sQty->Precision = 4;
    sQty->Alignment = Qt::AlignCenter;
    sQty->Tag = 7;
    sQty->ReadOnly = true;
    sQty->Required = true;
    sQty->Visible = false;
    TField* sId = src->FieldByName("ID");
    sId->MinValue = 1;
    sId->MaxValue = 99;
    sId->DisplayFormat = "000";
    src->FieldByName("NAME")->EditMask = ">aaa";
    src->FieldByName("DAY")->DisplayFormat = "yyyy-mm-dd";
    src->FieldByName("DAY")->EditMask = "!9999/99/99";
    src->FieldByName("QTY")->SetIndex(0);  // QTY, ID, NAME, DAY, MEMO

    CopyFieldPropertiesFrom(src.get(), dst.get());
    TField* qty = dst->FieldByName("QTY");
    EXPECT_EQ(qty->Index(), 0) << "the position comes along";
    EXPECT_EQ(dst->Fields()[1]->FieldName, "ID");
    EXPECT_EQ(qty->DisplayLabel(), "Quantity");
    EXPECT_EQ(qty->DisplayWidth(), 9);
    EXPECT_EQ(qty->DisplayFormat, "#,0.00");
    EXPECT_EQ(qty->EditFormat, "0.00");
    EXPECT_TRUE(qty->Currency);
    EXPECT_EQ(qty->Precision, 4);
    EXPECT_EQ(qty->Alignment, Qt::AlignCenter);
    EXPECT_EQ(qty->Tag, 7);
    EXPECT_TRUE(qty->ReadOnly && qty->Required && !qty->Visible);
    EXPECT_EQ(dst->FieldByName("ID")->MinValue, 1);
    EXPECT_EQ(dst->FieldByName("ID")->MaxValue, 99);
    EXPECT_EQ(dst->FieldByName("ID")->DisplayFormat, "000");
    EXPECT_EQ(dst->FieldByName("NAME")->EditMask, ">aaa");
    EXPECT_EQ(dst->FieldByName("DAY")->DisplayFormat, "yyyy-mm-dd");
    EXPECT_EQ(dst->FieldByName("DAY")->EditMask, "!9999/99/99");
    // values still read from their own columns after the move
    qty->ReadOnly = false;
    dst->AppendRecord({1.5, 3, "X"});  // values go in field order
    EXPECT_EQ(dst->FieldByName("QTY")->AsFloat(), 1.5);
    EXPECT_EQ(dst->FieldByName("ID")->AsInteger(), 3);

    // a field of another type takes only what every field has
    TThinDataSet other;
    other.FastFields << "QTY,1,10";
    other.Open();
    CopyFieldPropertiesFrom(src.get(), &other);
    EXPECT_EQ(other.FieldByName("QTY")->DisplayLabel(), "QTY") << "same name, other type: not copied";
    CopyFieldProperties(other.FieldByName("QTY"), sQty, false);
    EXPECT_EQ(other.FieldByName("QTY")->DisplayLabel(), "Quantity");
    EXPECT_TRUE(other.FieldByName("QTY")->DisplayFormat.isEmpty()) << "a text field has no number format";
}

TEST(FieldProperties, ComponentStreamGivesFieldsTheirProperties) {
    auto src = MakeTable({});
    src->FieldByName("QTY")->SetDisplayLabel("Quantity");
    src->FieldByName("QTY")->DisplayFormat = "#,0.0";
    src->FieldByName("NAME")->Visible = false;
    src->FieldByName("QTY")->SetIndex(0);
    const QByteArray stream = SaveFieldProperties(src.get());

    TThinDataSet dst;  // NAME and QTY only, in another order; MEMO is not a field here
    dst.FastFields << "NAME,1,10" << "QTY,6,0";
    dst.Open();
    dst.AppendRecord({"n", 2.0});
    LoadFieldProperties(&dst, stream);
    EXPECT_EQ(dst.FieldByName("QTY")->DisplayLabel(), "Quantity");
    EXPECT_EQ(dst.FieldByName("QTY")->DisplayText(), "2.0");
    EXPECT_FALSE(dst.FieldByName("NAME")->Visible);
    EXPECT_EQ(dst.FieldByName("NAME")->Index(), 0) << "loading does not move fields";

    const struct { QByteArray bytes; QString error; } bad[] = {
        {"not a component stream", "Invalid stream format"},
        {stream.left(stream.size() - 3), "Invalid stream format"},
        {[] {
             QByteArray b;
             QDataStream out(&b, QIODevice::WriteOnly);
             out.setVersion(QDataStream::Qt_6_0);
             out << QByteArray("TPF0") << QString("TPictureField") << QString("NAME") << QVariantMap();
             return b;
         }(),
         "Class TPictureField not found"},
    };
    for (const auto& b : bad) EXPECT_EQ(ErrorOf([&] { LoadFieldProperties(&dst, b.bytes); }), b.error);
    EXPECT_EQ(ErrorOf([&] { LoadFieldProperties(&dst, QByteArray()); }), "") << "an empty stream holds no fields";
}
