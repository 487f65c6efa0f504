// The logo cache against a stand-in server (in-memory Id and Load datasets) and a
// temporary logo folder; the wait banner as it shows during a fetch.

#include "Support.h"

#include "app/AppError.h"
#include "app/LogoCache.h"
#include "app/WaitBanner.h"
#include "platform/data/Field.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <map>

namespace {

// The 95 is the quality used for JPG, which is lossy; it keeps the colours close enough for the
// grey check further down.
QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, format, 95);
    return bytes;
}

// Red is 200 above green and blue, a distance that survives JPG encoding, so a colour picture
// cannot pass for a grey one.
QImage redPicture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    return image;
}

struct TServerRow {
    QDateTime LogoDate;  // invalid = NULL
    QByteArray Logo;
};

// The server's WAREHOUSES rows, answered through the Id and Load datasets.
class TLogoServer {
public:
    // Installs the two datasets and the open hook in the shared cache. The hook answers from Rows,
    // so a test changes the server by changing that map, even between two loads.
    TLogoServer()
    {
        Id.FastFields << "HOUSE_UNIQUENUM,3,0" << "LOGODATE,11,0" << "LOGOSIZE,3,0";
        Load.FastFields << "HOUSE_UNIQUENUM,3,0" << "LOGOSIZE,3,0" << "LOGODATE,11,0" << "LOGO,15,0";
        LogoCache().SetServerDataSets(lkWarehouse, &Id, &Load);
        LogoCache().OpenDataSet = [this](TDataSet* ds, const QVariantList& values) {
            const int key = values.value(0).toInt();
            auto* thin = static_cast<TThinDataSet*>(ds);
            // Closing and reopening before the row is added keeps the answer to an earlier key out
            // of this one.
            thin->Close();
            thin->Open();
            // The count goes up before the key is looked up, so it counts requests, not pictures
            // found. The banner's text has to be noted here, during the fetch, because the banner
            // is gone again when the load returns.
            if (ds == &Load) {
                ++Loads;
                BannerText = FUpdatingLogo ? FUpdatingLogo->LLogo->text() : QString("<none>");
            }
            const auto it = Rows.find(key);
            if (it == Rows.end()) return false;
            const QVariant date = it->second.LogoDate.isValid() ? QVariant(it->second.LogoDate) : QVariant();
            if (ds == &Id) {
                // AppendRecord fills by position, so the values follow the order of Id's fields:
                // key, date, size. The Load row is filled by name instead, which lets an absent
                // date or picture stay NULL.
                thin->AppendRecord({key, date, int(it->second.Logo.size())});
            } else {
                thin->Append();
                thin->FieldByName("HOUSE_UNIQUENUM")->SetAsInteger(key);
                if (date.isValid()) thin->FieldByName("LOGODATE")->SetAsDateTime(it->second.LogoDate);
                if (!it->second.Logo.isEmpty()) thin->SetBlobData(thin->FieldByName("LOGO"), it->second.Logo);
                thin->Post();
            }
            return true;
        };
    }
    // The cache outlives this object. Without the reset it would keep pointers to the destroyed
    // datasets and a hook that uses a dead this.
    ~TLogoServer()
    {
        LogoCache().SetServerDataSets(lkWarehouse, nullptr, nullptr);
        LogoCache().OpenDataSet = nullptr;
    }
    TThinDataSet Id, Load;
    std::map<int, TServerRow> Rows;
    int Loads = 0;
    QString BannerText;
};

// Reads the cache's current row. The key check makes sure the load left the cache on the wanted
// warehouse, and the picture is read as BMP although the server's was a JPG.
QImage cachedPicture(int key)
{
    TThinDataSet& cache = LogoCache().ThinWarehouseLogos;
    EXPECT_EQ(cache.FieldByName("HOUSE_UNIQUENUM")->AsInteger(), key);
    return QImage::fromData(cache.GetBlobData(cache.FieldByName("LOGO")), "BMP");
}

// Looks at the centre pixel alone, which is enough for pictures of one colour.
bool isGrey(const QImage& image)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return c.red() == c.green() && c.green() == c.blue();
}

}  // namespace

class Logos : public BaseFormTest {
protected:
    void SetUp() override
    {
        BaseFormTest::SetUp();
        Folder = FDir.filePath("logos");
        WriteRegistryString("ZandorLogosPath", Folder);
        // The cache is shared between tests; closing it keeps rows loaded by an earlier test from
        // being found by the next one.
        LogoCache().ThinWarehouseLogos.Close();
    }
    QString Folder;
};

TEST_F(Logos, FirstPrintFetchesWithBannerNextReadsTheCopy)
{
    TLogoServer server;
    const QDateTime changed(QDate(2024, 3, 5), QTime(10, 0, 0));
    server.Rows[7] = {changed, encode(redPicture(), "JPG")};

    LogoCache().LoadWarehouseLogo(7, true);
    EXPECT_EQ(server.Loads, 1);
    EXPECT_EQ(server.BannerText, "Updating Local Copy of Warehouse LOGO");
    EXPECT_EQ(FUpdatingLogo, nullptr);
    const QFileInfo copy(Folder + "/7.jpg");
    ASSERT_TRUE(copy.exists());
    // The copy carries the server's LOGODATE as its file time. That time is what a later load can
    // compare with the server's date to see whether the copy is current.
    EXPECT_EQ(copy.lastModified(), changed);
    QImage fetched = cachedPicture(7);
    EXPECT_EQ(fetched.size(), QSize(40, 30));
    EXPECT_FALSE(isGrey(fetched));  // from the server: in colour

    // Next print: the copy is current; read in grey (PrintInColor is clear).
    LogoCache().LoadWarehouseLogo(7, true);
    EXPECT_EQ(server.Loads, 1);
    EXPECT_TRUE(isGrey(cachedPicture(7)));
    QVN_Login().PrintInColor = true;
    LogoCache().LoadWarehouseLogo(7, true);
    EXPECT_FALSE(isGrey(cachedPicture(7)));

    // A change within the same 24-minute step keeps the copy; a later one fetches.
    server.Rows[7].LogoDate = changed.addSecs(60 * 10);
    // 10:00 is minute 600, the start of step 25 when the day is cut into steps of 24 minutes.
    // 10:10 is still in that step, so the count stays 1; 10:30 lies past 10:24, so the picture is
    // fetched again.
    LogoCache().LoadWarehouseLogo(7, true);
    EXPECT_EQ(server.Loads, 1);
    server.Rows[7].LogoDate = changed.addSecs(60 * 30);
    LogoCache().LoadWarehouseLogo(7, true);
    EXPECT_EQ(server.Loads, 2);
}

TEST_F(Logos, TwentyFourMinuteSteps)
{
    const QDateTime step(QDate(2024, 3, 5), QTime(0, 24, 0));  // a step starts here
    // Each entry holds the server's offset and the file's offset in seconds from the start of the
    // step, then the expected answer. File times up to 23:59 after the start match; at 24:00 the
    // next step begins. A server time one second before the start belongs to the step before.
    const std::tuple<int, int, bool> cases[] = {
        {0, 0, true}, {0, 23 * 60 + 59, true}, {0, 24 * 60, false}, {-1, 0, false}, {60, 600, true},
    };
    for (const auto& [server, file, current] : cases) {
        SCOPED_TRACE(std::to_string(server) + " " + std::to_string(file));
        EXPECT_EQ(LogoCopyIsCurrent(step.addSecs(server), step.addSecs(file)), current);
    }
}

TEST_F(Logos, NullDateBitmapKeptByteForByteAndNoRefreshTouchesNothing)
{
    TLogoServer server;
    server.Rows[1] = {QDateTime(), encode(redPicture(), "JPG")};
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(Qt::green);
    const QByteArray bmp = encode(small, "BMP");
    server.Rows[2] = {QDateTime(QDate(2024, 1, 1), QTime(8, 0)), bmp};
    server.Rows[3] = {QDateTime(QDate(2024, 1, 1), QTime(8, 0)), QByteArray()};

    // Without a date there is nothing to compare a copy with: the picture on the server is not
    // fetched and no file is written.
    LogoCache().LoadWarehouseLogo(1, true);
    EXPECT_EQ(server.Loads, 0);
    EXPECT_FALSE(QFileInfo::exists(Folder + "/1.jpg"));
    EXPECT_TRUE(LogoCache().ThinWarehouseLogos.FieldByName("LOGO")->IsNull());

    LogoCache().LoadWarehouseLogo(2, true);
    TThinDataSet& cache = LogoCache().ThinWarehouseLogos;
    EXPECT_EQ(cache.GetBlobData(cache.FieldByName("LOGO")), bmp);

    // A date without a picture: the row stays empty and no copy is written.
    LogoCache().LoadWarehouseLogo(3, true);
    EXPECT_TRUE(cache.FieldByName("LOGO")->IsNull());
    EXPECT_FALSE(QFileInfo::exists(Folder + "/3.jpg"));

    const int loads = server.Loads;
    const int rows = cache.RecordCount();
    // With false the load asks the server for nothing. An unknown key still gets its own row, so
    // the count rises by one, and a key already in the cache is just found again.
    LogoCache().LoadWarehouseLogo(99, false);
    EXPECT_EQ(cache.RecordCount(), rows + 1);
    EXPECT_EQ(cache.FieldByName("HOUSE_UNIQUENUM")->AsInteger(), 99);
    EXPECT_EQ(server.Loads, loads);
    LogoCache().LoadWarehouseLogo(2, false);  // positions on the existing row
    EXPECT_EQ(cache.RecordCount(), rows + 1);
    EXPECT_EQ(cache.FieldByName("HOUSE_UNIQUENUM")->AsInteger(), 2);
}

TEST_F(Logos, AnUnreadablePictureRaisesAfterTheBannerIsFreed)
{
    TLogoServer server;
    server.Rows[4] = {QDateTime(QDate(2024, 1, 1), QTime(8, 0)), QByteArray("not a picture")};
    EXPECT_THROW(LogoCache().LoadWarehouseLogo(4, true), EQvnError);
    EXPECT_EQ(FUpdatingLogo, nullptr);
    // The failed load must not leave the cache in the middle of an insert or edit, or the next
    // load would start from an open row.
    EXPECT_EQ(LogoCache().ThinWarehouseLogos.State(), dsBrowse);
}

TEST_F(Logos, BannerLooksAndIsReferencedOnce)
{
    ScreenZoom = 150;
    TFUpdatingLogo* first = ShowUpdatingLogo("Saving the logo");
    EXPECT_EQ(first->windowTitle(), "  PLEASE WAIT !!");
    EXPECT_EQ(first->size(), QSize(573, 65));
    EXPECT_EQ(first->LLogo->text(), "Saving the logo");
    // From here the banner is read through FUpdatingLogo and no longer through first, since the
    // second call may have replaced the object. One free is enough after two shows.
    ShowUpdatingLogo("Emailing");
    EXPECT_NE(FUpdatingLogo, nullptr);
    EXPECT_EQ(FUpdatingLogo->LLogo->text(), "Emailing");
    FreeUpdatingLogo();
    EXPECT_EQ(FUpdatingLogo, nullptr);
    FreeUpdatingLogo();  // nothing to free: nothing happens
}
