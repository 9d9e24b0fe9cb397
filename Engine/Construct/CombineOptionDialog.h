#pragma once
// The shared frame of the construction option dialogs: a modal dialog built
// from its template id (object name, caption and texts keyed "dlg<id>.<part>"),
// an OK button and no Cancel (Escape and closing cancel), number fields of a
// line edit with an up-down beside it, the unit list, and the dialogs'
// registry key. A number field takes any text; its range is checked at OK,
// where a field out of range gets its own message ("dlg<id>.<edit>.range")
// and the dialog stays open. The stored values are read when the dialog is
// first shown and written only by an accepted OK.

#include "Engine/Foundation/EngineExport.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKyRegistryKey;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

// The up-down beside a number field: its buttons, and the Up and Down keys in
// the field, step the field's number by 1 within the up-down's range.
class ENGINE_API CombineUpDown : public QWidget
{
    Q_OBJECT

public:
    CombineUpDown(QLineEdit* buddy, double lower, double upper, bool integer, QWidget* parent);

    void SetRange(double lower, double upper);
    double GetLower() const { return m_lower; }
    double GetUpper() const { return m_upper; }
    // Steps the buddy's number (a text that is no number counts as the lower
    // end) by steps, stopping at the range.
    void Step(int steps);
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    double m_lower;
    double m_upper;
    bool m_integer;
};

class ENGINE_API CombineOptionDialog : public QDialog
{
    Q_OBJECT

public:

    // The unit list's entries, index = unit code.
    static const std::vector<QString>& UnitNames();

    // Runs the dialog modally: IDOK (1) or IDCANCEL (2).
    int DoModal();
    int GetTemplateId() const { return m_templateId; }

    // "SOFTWARE\<company>\<solution>\<subKey>" of the application manager;
    // null when it cannot be opened (or, with create, be made).
    static std::unique_ptr<CKyRegistryKey> OpenKey(const std::wstring& subKey, bool create);
    // A stored value within the range; nothing for a missing value, one of
    // another type, out of range or not finite.
    static std::optional<double> ReadDouble(const CKyRegistryKey& key, const std::wstring& name, double lower,
                                            double upper);
    static std::optional<int> ReadInt(const CKyRegistryKey& key, const std::wstring& name, int lower, int upper);

protected:
    struct NumberField
    {
        QLineEdit* edit = nullptr;
        CombineUpDown* upDown = nullptr;
        int editId = 0;
        double lower = 0.0;
        double upper = 0.0;
        bool integer = false;
    };

    CombineOptionDialog(int templateId, QWidget* parent);

    // The text of "dlg<id>" or "dlg<id>.<part>".
    QString Text(const std::wstring& part = {}) const;
    // A field (edit and up-down) with its allowed range, the up-down's the same.
    NumberField AddNumberField(int editId, int upDownId, double lower, double upper, bool integer);
    // The unit list, opened on the current unit (millimetres for pixels and
    // codes outside the table).
    QComboBox* AddUnitCombo(int id);
    // Puts the OK button at the bottom right of the layout.
    void AddOkButton(QGridLayout* layout, int row, int columns);
    void ShowNumber(const NumberField& field, double value);
    // The fields' numbers, or nothing after showing the first failing field's message.
    std::optional<std::vector<double>> TakeFields();

    // Reads the stored values into the members and shows them.
    virtual void OnInitDialog() = 0;
    // The dialog's own test and the writing of its values; false keeps it open.
    virtual bool OnOK(const std::vector<double>& values) = 0;

    void showEvent(QShowEvent* event) override;
    void accept() override;

    std::vector<NumberField> m_fields;

private:
    int m_templateId;
    bool m_initialised = false;
};

// The three division-point dialogs: one number in a group, a note under it,
// kept under "CombineOption".
class ENGINE_API CombineSegmentPointDialog : public CombineOptionDialog
{
    Q_OBJECT

protected:
    CombineSegmentPointDialog(int templateId, const wchar_t* valueName, double lower, double upper, bool integer,
                              QWidget* parent);

    // The dialog's member.
    virtual double Current() const = 0;
    virtual void Store(double value) = 0;

    void OnInitDialog() override;
    bool OnOK(const std::vector<double>& values) override;

private:
    std::wstring m_valueName;
    bool m_integer;
};

// The offset and key-alignment dialogs: a note, then the X, Y and Z fields
// (8081, 8083, 8085, each with its up-down, first in m_fields) and the unit
// list (8087) right of X in a group; X, Y and Z kept under a sub-key, the
// unit not.
class ENGINE_API CombineCoordinateDialog : public CombineOptionDialog
{
    Q_OBJECT

public:
    static constexpr double kLargestCoordinate = 100000.0;

    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dZ = 0.0;
    int m_nUnit = 2;

protected:
    CombineCoordinateDialog(int templateId, const wchar_t* subKey, QWidget* parent);

    // Reads X, Y and Z of the sub-key into the members and shows them; the
    // unit list stays on the current unit.
    void OnInitDialog() override;
    // Takes X, Y, Z (the first three values) and the unit into the members
    // and writes X, Y and Z; the key written to, or null.
    std::unique_ptr<CKyRegistryKey> StoreCoordinates(const std::vector<double>& values);

    // Rows from 2 on are the dialog's own.
    QGridLayout* m_layout = nullptr;
    QComboBox* m_unitCombo = nullptr;

private:
    std::wstring m_subKey;
};
