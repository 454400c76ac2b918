#pragma once
// "数据绑定": feeds the current text zone from a data file (a text file, or
// one field of a JSON or CSV file, optionally poured into a template), shows
// what the zone would show now, and marks whether the sign service's page may
// change the zone's own text.

#include "project/projectstate.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dotsign {

class DataBindingDialog : public QDialog
{
    Q_OBJECT
public:
    DataBindingDialog(const ProjectState& state, const ZoneRecord& zone, QWidget* parent = nullptr);

    DataBinding binding() const;
    bool webEditable() const;

    QLineEdit* fileEdit() const { return m_file; }
    QLineEdit* fieldEdit() const { return m_field; }
    QLineEdit* templateEdit() const { return m_template; }
    QLabel* shownLabel() const { return m_shown; }
    QCheckBox* editableBox() const { return m_editable; }
    QPushButton* unbindButton() const { return m_unbind; }

    // Reads the data again and shows what the zone would show.
    void refreshShown();

private:
    void browse();

    const ProjectState& m_state;
    ZoneRecord m_zone;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_field = nullptr;
    QLineEdit* m_template = nullptr;
    QLabel* m_shown = nullptr;
    QCheckBox* m_editable = nullptr;
    QPushButton* m_unbind = nullptr;
};

} // namespace dotsign
