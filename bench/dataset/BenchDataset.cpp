// Measures of the in-memory dataset against plain C++ baselines.
#include "ThinNet/ThinDataSet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Secs(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Bit k of nulls marks field k, in the order of kFields, as null; the member itself still holds a
// value.
struct Row {
    int i1, i2, i3;
    double f1, f2, f3;
    std::string s1, s2;
    int d1, d2;
    unsigned nulls;
};

// The fixed seed makes each run load the same rows, so figures from different runs compare like
// with like.
std::vector<Row> MakeRows(int n) {
    std::mt19937 rng(42);
    std::vector<Row> rows(static_cast<size_t>(n));
    auto text = [&] {
        // Lengths run from 10 to 40 (10 + 0..30), which keeps within the 40 given for S1 and S2 in
        // kFields.
        std::string s(size_t(10 + rng() % 31), ' ');
        for (char& c : s) c = char('A' + rng() % 26);
        return s;
    };
    for (auto& r : rows) {
        // Braced values are evaluated left to right, so the random draws keep one order. The last
        // one gives about one row in ten a single null: a draw of 3 sets 1u << 3, which is F1.
        r = {int(rng() % 100000), int(rng()), int(rng() % 1000), double(rng() % 100000) / 100, double(rng()) / 7,
             double(rng() % 1000), text(), text(), int(738000 + rng() % 3000), int(738000 + rng() % 3000),
             unsigned(rng() % 10 == 0 ? 1u << (rng() % 10) : 0u)};
    }
    return rows;
}

// The position here is the field index that Load passes to the setters and the bit it tests in
// Row::nulls, so all three must change together.
const char* const kFields[] = {"I1,3,0", "I2,3,0", "I3,3,0", "F1,6,0", "F2,6,0", "F3,6,0",
                               "S1,1,40", "S2,1,40", "D1,9,0", "D2,9,0"};

// The row-reception path: records appended and written field by field through the typed setters.
void Load(TThinDataSet& ds, const std::vector<Row>& rows) {
    // Closing and clearing the field list first lets the same dataset be loaded again, as main
    // does after the sort.
    ds.Close();
    ds.FastFields.clear();
    for (const char* f : kFields) ds.FastFields << f;
    ds.PrepareRecordList(true);
    TThinDBList* l = ds.Records();
    l->Clear();
    l->SetCapacity(int(rows.size()));
    int i = 0;
    for (const Row& r : rows) {
        // Record numbers start at 1, while the setters below address the row by its index from 0.
        l->AddRecord(i + 1);
        auto nul = [&](int k) { return (r.nulls >> k) & 1u; };
        l->SetFieldInt32(i, 0, nul(0), r.i1);
        l->SetFieldInt32(i, 1, nul(1), r.i2);
        l->SetFieldInt32(i, 2, nul(2), r.i3);
        l->SetFieldDouble(i, 3, nul(3), r.f1);
        l->SetFieldDouble(i, 4, nul(4), r.f2);
        l->SetFieldDouble(i, 5, nul(5), r.f3);
        // fromRawData wraps the string's bytes without copying them, so the array is valid only
        // while r.s1 lives unchanged.
        l->SetFieldText(i, 6, nul(6), QByteArray::fromRawData(r.s1.data(), qsizetype(r.s1.size())));
        l->SetFieldText(i, 7, nul(7), QByteArray::fromRawData(r.s2.data(), qsizetype(r.s2.size())));
        l->SetFieldInt32(i, 8, nul(8), r.d1);
        l->SetFieldInt32(i, 9, nul(9), r.d2);
        ++i;
    }
    ds.Open();
}

void Line(const char* measure, double ours, double base, double goal, const char* unit = "s") {
    std::printf("%s: %.4f%s vs %.4f%s = %.2fx (goal <= %.1fx)\n", measure, ours, unit, base, unit, ours / base, goal);
}

double TimeLocate(TThinDataSet& ds, const QString& key) {
    // The scan starts from the first row, and this move stays outside the clock.
    ds.First();
    const auto t = Clock::now();
    if (!ds.Locate("S2", key, {})) std::printf("locate failed\n");
    return Secs(t);
}

double TimeFilter(TThinDataSet& ds) {
    ds.SetFilter("F1 >= 100 AND F1 < 200");
    const auto t = Clock::now();
    ds.SetFiltered(true);
    // Counting inside the clock includes any filtering put off until the rows are asked for. F1
    // spans 0 to 999.99, so about a tenth of the rows pass.
    const int n = ds.ViewRowCount();
    const double s = Secs(t);
    ds.SetFiltered(false);
    if (n <= 0) std::printf("filter found nothing\n");
    return s;
}

}  // namespace

int main() {
    const int N = 1000000;
    const std::vector<Row> rows = MakeRows(N);

    // load
    auto t = Clock::now();
    std::vector<Row> copy;
    copy.reserve(rows.size());
    for (const Row& r : rows) copy.push_back(r);
    const double base = Secs(t);
    TThinDataSet ds;
    // Read once the baseline copy and the empty dataset exist, so the growth is that of Load
    // alone. Large blocks that malloc maps directly are counted in hblkhd, not uordblks, hence the
    // sum.
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    t = Clock::now();
    Load(ds, rows);
    const double ours = Secs(t);
    const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
    Line("load 1M rows x 10 fields", ours, base, 3.0);

    // memory: bytes the heap grew by while loading vs the record layout
    const double layout = double(ds.Records()->RecordSize()) * N;
    std::printf("memory of loaded dataset (mallinfo2 uordblks+hblkhd before/after load): %.1fMB vs %.1fMB = %.2fx (goal <= 1.2x)\n",
                double(after - before) / 1e6, layout / 1e6, double(after - before) / layout);

    // sort on a text field
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const Row& r : rows) keys.push_back(r.s1);
    t = Clock::now();
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return CompareTextFolded(a.data(), int(a.size()), b.data(), int(b.size())) < 0;
    });
    const double sortBase = Secs(t);
    t = Clock::now();
    ds.SortByField("S1", false);
    Line("SortByField on a text field", Secs(t), sortBase, 2.0);

    // linear scans: 1M rows vs ten times 100k rows
    // both tables in load order, so that the scans read memory alike
    Load(ds, rows);
    ds.Last();
    const QString lastKey = ds.FieldByName("S2")->AsString();
    const double loc1M = TimeLocate(ds, lastKey);
    const double filt1M = TimeFilter(ds);
    TThinDataSet small;
    Load(small, std::vector<Row>(rows.begin(), rows.begin() + N / 10));
    small.Last();
    // The key is read as an argument, before TimeLocate moves to the first row, so it is the last
    // row's text and the search has the whole table to cross.
    const double loc100k = TimeLocate(small, small.FieldByName("S2")->AsString());
    const double filt100k = TimeFilter(small);
    // Linear cost gives about 1x: 2 ms for 100k rows makes a base of 20 ms. Quadratic cost would
    // take 200 ms, or 10x.
    Line("Locate on a non-key text field, 1M rows vs 10 x 100k rows (linear)", loc1M, 10 * loc100k, 1.5);
    Line("filter over a numeric range, 1M rows vs 10 x 100k rows (linear)", filt1M, 10 * filt100k, 1.5);
    std::printf("Locate 1M rows: %.1f ns/row; filter 1M rows: %.1f ns/row\n", loc1M * 1e9 / N, filt1M * 1e9 / N);
    return 0;
}
