#pragma once

#include "session/MeanderSumEditing.h"

#include <QWidget>

class QButtonGroup;
class QLineEdit;

namespace quom {

class ValueStreamTool;

// The non-modal meander sum window. It only shows what the core hands it and
// reports what the user does; every decision is a core function.
class MeanderSumWindow : public QWidget, public MeanderSumPopup {
    Q_OBJECT
public:
    MeanderSumWindow(QWidget* parent, ValueStreamTool& tool, int meander_sum_id);

    void set_auto_entries(const std::string& top, const std::string& bottom) override;
    void show_active_target(const std::string& target_field) override;
    void close_popup() override;

    MeanderSumEntries entries() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ValueStreamTool& tool_;
    QLineEdit* title_ = nullptr;
    QLineEdit* auto_top_ = nullptr;
    QLineEdit* auto_bottom_ = nullptr;
    QLineEdit* manual_top_ = nullptr;
    QLineEdit* manual_bottom_ = nullptr;
    QButtonGroup* top_mode_ = nullptr;
    QButtonGroup* bottom_mode_ = nullptr;
    bool closing_by_core_ = false;
    bool in_close_event_ = false;

    void ok();
    void cancel();
};

}  // namespace quom
