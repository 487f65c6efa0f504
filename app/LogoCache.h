#pragma once
// The logo cache: the pictures of mud companies, warehouses and well sites held in three
// in-memory tables (one row per key, the picture as a BMP stream) that report layouts and
// picture controls show through their data sources, with a JPEG copy of each in the logo
// folder, so that a picture comes from the server only when the server's is newer.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinCustomDataset.h"
#include "platform/data/DataSource.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>

class QWidget;

enum TLogoKind { lkMud = 0, lkWarehouse = 1, lkSite = 2 };

class TLogoCache {
public:
    TLogoCache();

    TThinDataSet ThinMudLogos;
    TThinDataSet ThinWarehouseLogos;
    TThinDataSet ThinSiteLogos;
    TDataSource DSThinMudLogos;
    TDataSource DSThinWarehouseLogos;
    TDataSource DSThinSiteLogos;

    /// The server datasets of a kind (not owned): the Id dataset gives <key>, LOGODATE and
    /// LOGOSIZE of one key, the Load dataset also LOGO.  The login window sets them.
    void SetServerDataSets(TLogoKind kind, TDataSet* id, TDataSet* load);
    /// Opens a server dataset with its parameter values by position; true when it holds a
    /// row (ThinOpen).  Must be set before a refresh.
    std::function<bool(TDataSet* dataSet, const QVariantList& values)> OpenDataSet;
    /// Owner of the wait banner (the login window).
    QWidget* BannerOwner = nullptr;
    /// Reads the mud company and warehouse logos and the site maps from the server on the socket through
    /// the cache's own datasets (ThinOpen); nullptr undoes it.  The login window calls it.
    void UseServer(TThinClientSocket* socket);

    /// Positions the cache on the key's row (adding an empty one); with refresh, brings its
    /// picture up to date from the local copy or the server.  Server errors propagate; a
    /// LOGO that is neither a bitmap nor a JPEG raises EQvnError.
    void LoadMudLogo(int key, bool refresh) { Load(lkMud, key, refresh); }
    void LoadWarehouseLogo(int key, bool refresh) { Load(lkWarehouse, key, refresh); }
    void LoadSiteLogo(int key, bool refresh) { Load(lkSite, key, refresh); }
    void Load(TLogoKind kind, int key, bool refresh);

    TThinDataSet& Cache(TLogoKind kind);
    static QString KeyField(TLogoKind kind);
    static QString BannerText(TLogoKind kind);

private:
public:
    /// The server datasets of a kind (ThinSiteLogosLoad: the site register writes a new map
    /// back through it).
    TThinClientDataSet& ServerLoad(TLogoKind kind) { return FServerLoad[kind]; }

private:
    TThinClientDataSet FServerId[3], FServerLoad[3];
    TDataSet* FId[3] = {};
    TDataSet* FLoad[3] = {};
};

/// The login window's cache.
TLogoCache& LogoCache();
/// The logo folder: the stored "ZandorLogosPath" resolved as output folder kind 1 (the
/// login window's logo-folder menu item shows it too).
QString GetLogoFileDir();
/// Whether a local copy is current: same 1/60 of a day (24 minutes) as the server's date.
bool LogoCopyIsCurrent(const QDateTime& serverDate, const QDateTime& fileTime);
