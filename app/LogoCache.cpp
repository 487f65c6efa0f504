/*
 * Keeps logos and site maps in three in-memory tables, backed by JPEG files on disk and by server
 * datasets. Load finds or adds the key's row, then on refresh asks the Id dataset for the
 * picture's date and takes the local file if its time matches. Otherwise it fetches the picture
 * through the Load dataset, stores it as BMP and writes a new file stamped with the server's date.
 * UseServer or SetServerDataSets together with OpenDataSet must come before the first refresh.
 */
#include "app/LogoCache.h"

#include "app/AppError.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "app/WaitBanner.h"
#include "platform/data/Field.h"
#include "statements/StatementRegistry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <cmath>

namespace {

// Date-times counted in days, as the step rule counts them.
double dayNumber(const QDateTime& dt)
{
    // Day 0 is 30 December 1899 and the time of day is the fraction, so noon on 1 January 1900
    // gives 2.5.
    static const QDate base(1899, 12, 30);
    return double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Converts to 32-bit RGB first, so pictures of any source format end up in the same kind of
// bitmap; a null image gives empty bytes.
QByteArray toBmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buf, "BMP");
    return bytes;
}

}  // namespace

bool LogoCopyIsCurrent(const QDateTime& serverDate, const QDateTime& fileTime)
{
    // Compares fixed slots counted from midnight, not the distance between the times: 10:00 and
    // 10:23 both fall in slot 25 of their day and match, while 10:23 and 10:25 fall in slots 25
    // and 26 and do not, though only two minutes apart.
    return std::floor(dayNumber(serverDate) * 60) == std::floor(dayNumber(fileTime) * 60);
}

TLogoCache::TLogoCache()
{
    const std::pair<TThinDataSet*, TLogoKind> sets[] = {
        {&ThinMudLogos, lkMud}, {&ThinWarehouseLogos, lkWarehouse}, {&ThinSiteLogos, lkSite}};
    for (const auto& [ds, kind] : sets) {
        ds->FastFields << KeyField(kind) + ",3,0" << "LOGO,15,0";
    }
    ThinMudLogos.Name = "ThinMudLogos";
    ThinWarehouseLogos.Name = "ThinWarehouseLogos";
    ThinSiteLogos.Name = "ThinSiteLogos";
    DSThinMudLogos.SetDataSet(&ThinMudLogos);
    DSThinWarehouseLogos.SetDataSet(&ThinWarehouseLogos);
    DSThinSiteLogos.SetDataSet(&ThinSiteLogos);
}

TThinDataSet& TLogoCache::Cache(TLogoKind kind)
{
    return kind == lkMud ? ThinMudLogos : kind == lkWarehouse ? ThinWarehouseLogos : ThinSiteLogos;
}

QString TLogoCache::KeyField(TLogoKind kind)
{
    return kind == lkMud ? "MUD_UNIQUENUM" : kind == lkWarehouse ? "HOUSE_UNIQUENUM" : "SITE_UNIQUENUM";
}

QString TLogoCache::BannerText(TLogoKind kind)
{
    return kind == lkMud         ? "Updating Local Copy of Mudco LOGO"
           : kind == lkWarehouse ? "Updating Local Copy of Warehouse LOGO"
                                 : "Updating Local Copy of Site MAP";
}

void TLogoCache::SetServerDataSets(TLogoKind kind, TDataSet* id, TDataSet* load)
{
    // Only the pointers are kept, so both datasets must outlive their use here; a null Id dataset
    // makes a refresh of this kind raise EQvnError.
    FId[kind] = id;
    FLoad[kind] = load;
}

void TLogoCache::UseServer(TThinClientSocket* socket)
{
    const struct {
        TLogoKind kind;
        const char *id, *load, *table, *key;
    } sources[] = {{lkMud, "ThinMudLogosId", "ThinMudLogosLoad", "MUDCOMPANIES", "MUD_UNIQUENUM"},
                   {lkWarehouse, "ThinWarehouseLogosId", "ThinWarehouseLogosLoad", "WAREHOUSES", "HOUSE_UNIQUENUM"},
                   {lkSite, "ThinSiteLogosId", "ThinSiteLogosLoad", "SITES", "SITE_UNIQUENUM"}};
    for (const auto& s : sources) {
        TThinClientDataSet& id = FServerId[s.kind];
        TThinClientDataSet& load = FServerLoad[s.kind];
        // Both datasets are closed before their SQL and socket change, which also lets this be
        // called again for another socket.
        id.Close();
        load.Close();
        const QString key = QLatin1String(s.key), table = QLatin1String(s.table);
        id.Name = QLatin1String(s.id);
        id.SetSQLText(StatementText(id.Name));
        load.Name = QLatin1String(s.load);
        load.SetSQLText(StatementText(load.Name));
        // Only the Load dataset is told to fetch blobs; the Id dataset serves for the date check
        // that comes before it.
        load.SQLOptions = SelectOptionBit(soFetchBlobs);
        // Table, key field and cached updates are set because the Load dataset also serves for
        // writing a picture back (see ServerLoad).
        load.UpdateTableName = table;
        load.PrimeFields = {key};
        load.SetUpdateMethod(umCached);
        id.SetThinClientSocket(socket);
        load.SetThinClientSocket(socket);
        if (socket) SetServerDataSets(s.kind, &id, &load);
        else SetServerDataSets(s.kind, nullptr, nullptr);
    }
    if (socket)
        OpenDataSet = [](TDataSet* ds, const QVariantList& values) {
            auto* thin = dynamic_cast<TThinBaseClientDataSet*>(ds);
            // A dataset of another class counts as holding no row, so Load returns without
            // touching the picture.
            return thin && ThinOpen(thin, values);
        };
    else
        OpenDataSet = nullptr;
}

void TLogoCache::Load(TLogoKind kind, int key, bool refresh)
{
    TThinDataSet& cache = Cache(kind);
    const QString keyField = KeyField(kind);
    if (!cache.Active()) cache.Open();
    cache.CheckBrowseMode();
    TField* cacheKey = cache.FieldByName(keyField);
    TField* cacheLogo = cache.FieldByName("LOGO");
    bool found = false;
    // Stopping at the match leaves the cursor on the key's row, which is the row the data sources
    // then show.
    for (cache.First(); !cache.Eof(); cache.Next())
        if (cacheKey->AsInteger() == key) {
            found = true;
            break;
        }
    if (!found) {
        cache.Append();
        cacheKey->SetAsInteger(key);
        cache.Post();
    }
    // Without refresh the row keeps the picture it already had, or stays empty if it was just
    // added.
    if (!refresh) return;

    TDataSet* id = FId[kind];
    if (!id || !OpenDataSet) throw EQvnError("The logo datasets are not set up");
    if (!OpenDataSet(id, {key})) return;
    TField* logoDate = id->FieldByName("LOGODATE");
    // Without a date there is nothing to compare the local copy with, so the cached picture stays
    // as it is.
    if (logoDate->IsNull()) return;
    const QDateTime serverDate = logoDate->AsDateTime();
    const QString file = GetLogoFileDir() + "/" + id->FieldByName(keyField)->AsString().trimmed() + ".jpg";

    const QFileInfo info(file);
    // An empty file counts as no copy and leads to a fetch.
    if (info.exists() && info.size() >= 1 && LogoCopyIsCurrent(serverDate, info.lastModified())) {
        QImage image(file, "JPG");
        if (!QVN_Login().PrintInColor) image = image.convertToFormat(QImage::Format_Grayscale8);
        cache.Edit();
        cache.SetBlobData(cacheLogo, toBmp(image));
        cache.Post();
        return;
    }

    TDataSet* load = FLoad[kind];
    bool loaded = false;
    ShowUpdatingLogo(BannerText(kind), BannerOwner);
    try {
        loaded = OpenDataSet(load, {key});
    } catch (...) {
        FreeUpdatingLogo();  // an error leaves no banner behind
        throw;
    }
    FreeUpdatingLogo();
    if (!loaded) return;

    const QByteArray logo = load->GetBlobData(load->FieldByName("LOGO"));
    QByteArray bmp;
    // Bitmap files begin with the letters BM; other non-empty data has to decode as JPEG. Decoding
    // happens before the cache row is edited, so a picture that raises here leaves the row
    // unchanged.
    if (logo.startsWith("BM")) {
        bmp = logo;
    } else if (!logo.isEmpty()) {
        const QImage image = QImage::fromData(logo, "JPG");
        if (image.isNull())
            throw EQvnError("The logo of " + QString::number(key) + " is neither a bitmap nor a JPEG picture");
        bmp = toBmp(image);
    }
    cache.Edit();
    cacheKey->SetAsInteger(load->FieldByName(keyField)->AsInteger());
    // An empty LOGO on the server clears the cached picture too.
    if (bmp.isEmpty()) cacheLogo->Clear();
    else cache.SetBlobData(cacheLogo, bmp);
    cache.Post();
    // A row with a date but no picture writes no copy: the next refresh asks again.
    if (bmp.isEmpty()) return;

    const QImage picture = QImage::fromData(bmp, "BMP");
    if (!picture.save(file, "JPG", 95)) return;  // an unwritable folder only costs a refetch
    QFile out(file);
    // ReadWrite opens the file without truncating it, which WriteOnly would do to the JPEG just
    // saved.
    if (out.open(QIODevice::ReadWrite)) {
        // The file takes the server's date because LogoCopyIsCurrent compares the two; with the
        // time of saving, the next refresh would normally fetch the picture again.
        out.setFileTime(serverDate, QFileDevice::FileModificationTime);
        out.close();
    }
}

TLogoCache& LogoCache()
{
    static TLogoCache cache;
    return cache;
}

QString GetLogoFileDir()
{
    TFBase* login = LoginBaseForm;
    // The menu item's text takes precedence over the stored path while the login window exists,
    // and it is rewritten below when resolving gives a different folder.
    const QString caption = login ? login->MenuLogoDir->text() : ReadRegistryString("ZandorLogosPath");
    const QString path = ResolveOutputFolder(caption, 1);
    if (login && caption != path) login->MenuLogoDir->setText(path);
    return path;
}
