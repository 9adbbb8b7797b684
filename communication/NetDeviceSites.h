#pragma once

// The sites of the devices found on the LAN: serial-to-Ethernet converters (CSiteBF430) and
// network controllers (CSiteCtrlIP). Opening the site searches the network; the operator
// selects devices by MAC address and changes their address, subnet mask and gateway.

#include "communication/CommSite.h"
#include "communication/NetDeviceRules.h"

#include <Pellogen.h>

// Texts of a discovery run and of a save, formatted with a device's MAC text where they name one.
struct NetDiscoveryTexts {
    QString start, found, failed;
};
// What a discovery run needs, taken on the user-interface thread before the worker starts: its
// texts, the library's search and the filling of a record from a found device (false leaves the
// device out). The worker calls nothing of the pane's own but the blocking insert.
struct NetDiscovery {
    NetDiscoveryTexts texts;
    int (*find)(PellogenDeviceCallback callback, void* user, const int* stop);
    bool (*makeRecord)(const tagDeviceItem& item, NetDeviceRecord& record);
    int itemImage;
};
struct NetSaveTexts {
    QString start, unchanged, failed, succeeded, log, committed, someFailed;
};

// A row of a device page.
struct NetRowSpec {
    enum Edit { ReadOnly, SingleOnly, Editable };
    enum Group { Device, Network };
    uint32_t propId;
    NetField field;
    Group group;
    Edit edit;
    QString label;
};

class COMMUNICATION_API CNetDevicePane : public CCommListPane {
    Q_OBJECT
public:
    static constexpr int kRecordRole = Qt::UserRole;

    CNetDevicePane();
    ~CNetDevicePane() override;

    // Starts a discovery (the site is disabled until it ends).
    void RefreshList();
    // Takes the records off the items.
    void ClearData();
    void OnRefresh();
    int IsFirstDiscovery() const { return m_firstDiscovery; }
    static bool RecordOf(const QTreeWidgetItem* item, NetDeviceRecord& record);

protected:
    void AddToolButtons(CPaneToolBar& bar) override;
    int ToolTipSection() const override { return 8; }
    void OnWorkerDeleted() override { m_firstDiscovery = 0; }
    bool CanStop() const override { return Worker().Exists() && !m_firstDiscovery; }
    // Only a disabled tree keeps the menu away.
    bool RefusedRightClickHidesMenu() const override { return false; }

    virtual QString RootText() const = 0;
    virtual NetDiscovery Discovery() const = 0;

private:
    struct ListContext {
        CNetDevicePane* pane;
        NetDiscovery discovery;
    };
    void ThreadList(const NetDiscovery& discovery);
    static int ListDevice(tagDeviceItem* item, void* user);
    // Inserts the device under the root (user-interface thread); false when there is no root.
    bool InsertDevice(const NetDeviceRecord& record, int image);

    int m_firstDiscovery = 1;
};

class COMMUNICATION_API CNetDevicePage : public CCommPage {
    Q_OBJECT
public:
    int OnPropertyModified(int controlId, CProperty* row) override;
    int IsModified() const override { return m_modifiedMask != 0 ? 1 : 0; }
    void ClearModify() override;
    void OnSave() override;
    int ChangeItem(CMultiTree* tree) override;
    using CCommPage::ChangeItem;

    CProperty* Row(uint32_t propId) const;
    uint32_t ModifiedMask() const { return m_modifiedMask; }

protected:
    virtual QList<NetRowSpec> RowSpecs() const = 0;
    virtual NetSaveTexts SaveTexts() const = 0;
    // Sends the new addresses to the device (worker thread): 0 or a negative code.
    virtual int ChangeAddress(const NetDeviceRecord& device, const NetDeviceRecord& next, const int* stop) const = 0;

private:
    struct DeviceJob {
        QTreeWidgetItem* item;
        NetDeviceRecord record;
    };
    void CreateRows();
    NetAddressRows AddressRows() const;
    void ThreadSave(const NetAddressRows& rows, const QList<DeviceJob>& devices);

    QList<NetRowSpec> m_specs;
    QList<CProperty*> m_rows;  // in the order of m_specs
    CProperty* m_deviceGroup = nullptr;
    CProperty* m_networkGroup = nullptr;
    uint32_t m_modifiedMask = 0;
};

// Shared by both sites: the first discovery starts with the site, and leaving during it
// stops it without a question.
class COMMUNICATION_API CNetDeviceSite : public CCommSite {
    Q_OBJECT
public:
    int OnSwitching() override;
    CNetDevicePane& DevicePane() { return static_cast<CNetDevicePane&>(ListPane()); }

protected:
    void OnPanesPlaced() override { DevicePane().RefreshList(); }
};

// ---- converters ----

class COMMUNICATION_API CDockBF430Pane : public CNetDevicePane {
    Q_OBJECT
public:
    CDockBF430Pane();
    // Opens the focused converter's own page in the desktop's browser.
    void OnDetailSetup();

protected:
    QString RootText() const override;
    NetDiscovery Discovery() const override;
    void FillMenu(QMenu& menu) const override;
    unsigned MenuSection() const override { return 6002; }
    unsigned HelpTopic() const override { return 21; }
};

class COMMUNICATION_API CDockBF430Prop : public CNetDevicePage {
    Q_OBJECT
public:
    // Rows 3 to 7 have topics 23 to 27.
    unsigned HelpTopic() const override { return 22; }
    unsigned RowHelpTopic(uint32_t propId) const override { return propId >= 3 && propId <= 7 ? propId + 20 : 22; }

protected:
    QList<NetRowSpec> RowSpecs() const override;
    NetSaveTexts SaveTexts() const override;
    int ChangeAddress(const NetDeviceRecord& device, const NetDeviceRecord& next, const int* stop) const override;
};

class COMMUNICATION_API CSiteBF430 : public CNetDeviceSite {
    Q_OBJECT
public:
    CSiteBF430();
    ~CSiteBF430() override;
    CCommListPane& ListPane() override { return m_list; }
    CCommPage& Page() override { return m_page; }

protected:
    QString ListTitle() const override;
    QString PageTitle() const override;
    QString HelpPage() const override;

private:
    CDockBF430Prop m_page;
    CDockBF430Pane m_list;
};

// ---- network controllers ----

class COMMUNICATION_API CDockCtrlIPPane : public CNetDevicePane {
    Q_OBJECT
protected:
    QString RootText() const override;
    // Controllers of a type the registry does not know are left out.
    NetDiscovery Discovery() const override;
    // Menu 6003 takes its texts from the section of menu 6002, which holds the same commands.
    unsigned MenuSection() const override { return 6002; }
    unsigned HelpTopic() const override { return 41; }
};

class COMMUNICATION_API CDockCtrlIPProp : public CNetDevicePage {
    Q_OBJECT
public:
    void SetPassword(uint16_t password) { m_password = password; }
    // Rows 3 to 8 have topics 43 to 48.
    unsigned HelpTopic() const override { return 42; }
    unsigned RowHelpTopic(uint32_t propId) const override { return propId >= 3 && propId <= 8 ? propId + 40 : 42; }

protected:
    QList<NetRowSpec> RowSpecs() const override;
    NetSaveTexts SaveTexts() const override;
    int ChangeAddress(const NetDeviceRecord& device, const NetDeviceRecord& next, const int* stop) const override;

private:
    uint16_t m_password = 0;
};

class COMMUNICATION_API CSiteCtrlIP : public CNetDeviceSite {
    Q_OBJECT
public:
    // password: the controllers' communication password, fixed for the life of the site.
    explicit CSiteCtrlIP(uint16_t password);
    ~CSiteCtrlIP() override;
    CCommListPane& ListPane() override { return m_list; }
    CCommPage& Page() override { return m_page; }

protected:
    int OnCreate() override;
    QString ListTitle() const override;
    QString PageTitle() const override;
    QString HelpPage() const override;

private:
    CDockCtrlIPProp m_page;
    CDockCtrlIPPane m_list;
    uint16_t m_password;
};
