#pragma once
// What the base form needs of a client dataset with cached updates: whether it holds
// logged changes, throwing them away, and applying them as one server transaction.
// A form lists its client datasets in component order; the data module lists its own in
// DataModuleDataSets().  The adapter fits any dataset class that offers the three calls
// (TThinClientDataSet, and the in-memory stand-ins of the tests).

#include "platform/data/DataSet.h"

#include <QString>
#include <memory>
#include <vector>

class TCachedDataSetLink {
public:
    virtual ~TCachedDataSetLink() = default;
    virtual TDataSet* DataSet() const = 0;
    virtual bool HasPendingChanges() const = 0;
    /// Undoes every logged change; may raise.
    virtual void CancelPendingChanges() = 0;
    /// Sends the logged changes; raises EDatabaseError when the server refuses them, the
    /// log then keeps what was not stored.  errorText (may be null) gets the server's text.
    virtual void ApplyCachedUpdates(int kind, QString* errorText) = 0;
};

template <class DS>
class TCachedDataSetAdapter final : public TCachedDataSetLink {
public:
    explicit TCachedDataSetAdapter(DS* ds) : FDataSet(ds) {}
    TDataSet* DataSet() const override { return FDataSet; }
    bool HasPendingChanges() const override { return FDataSet->HasPendingChanges(); }
    void CancelPendingChanges() override { FDataSet->CancelPendingChanges(); }
    void ApplyCachedUpdates(int kind, QString* errorText) override {
        FDataSet->ApplyCachedUpdates(kind, errorText);
    }

private:
    DS* FDataSet;
};

/// An ordered list of client datasets (component order), owning only the adapters.
class TCachedDataSetList {
public:
    template <class DS>
    void Add(DS* ds) { FItems.push_back(std::make_unique<TCachedDataSetAdapter<DS>>(ds)); }
    void Add(std::unique_ptr<TCachedDataSetLink> link) { FItems.push_back(std::move(link)); }
    void Remove(const TDataSet* ds);
    void Clear() { FItems.clear(); }
    const std::vector<std::unique_ptr<TCachedDataSetLink>>& Items() const { return FItems; }

private:
    std::vector<std::unique_ptr<TCachedDataSetLink>> FItems;
};

/// The data module's client datasets; the data module fills the list when it is created.
TCachedDataSetList& DataModuleDataSets();
/// The data module's once-per-run set-up mark (its Tag: 0 before, 1 after).
extern int DataModuleSetupTag;
