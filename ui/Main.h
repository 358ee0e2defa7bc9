#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quenfold {

class PaneSplitter;
class RemovalReview;
class ThresholdEdit;
class TitleEditor;

// The main window: the titles to process on the left (mmo1), the kept titles on the right
// (mmo3), a header strip with a caption and a line position label above each, and the bar
// with the import, clear, removal, export buttons and the threshold editor below. Every
// control carries its name as its objectName.
class TMainFrm : public QWidget {
public:
    explicit TMainFrm(QWidget* parent = nullptr);

    // The removal pass over mmo1's titles into mmo3; sender is the clicked button, disabled
    // while the pass runs.
    void Button1Click(QObject* sender);
    // Imports a title file into mmo1.
    void Button2Click(QObject* sender);
    // Exports mmo3 to a title file.
    void Button3Click(QObject* sender);
    // Empties mmo1.
    void Button4Click(QObject* sender);
    // Empties mmo3.
    void Button5Click(QObject* sender);
    // Refreshes mmo1's line position label.
    void mmo1Change(QObject* sender);
    void mmo1KeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift);
    // Refreshes mmo3's line position label.
    void mmo3Change(QObject* sender);
    void mmo3KeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift);

protected:
    // A close request while the removal pass runs takes effect once the pass has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void WireHandlers();

    QWidget* Panel1;
    TitleEditor* mmo1;
    QWidget* Panel2;
    TitleEditor* mmo3;
    QWidget* Panel3;
    QPushButton* Button1;
    QWidget* Panel4;
    QLabel* Label2;
    QWidget* Panel5;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QLabel* lbl1;
    QLabel* lblDeleteSimilar;
    ThresholdEdit* edtSimilarRatio;
    PaneSplitter* Splitter1;
    QLabel* LblSysDictCount;
    QLabel* LblAddDictCount;

    bool closeRequested_ = false;
    // The review of the last pass: which titles it removed and why, and restoring them.
    RemovalReview* review_;
};

}  // namespace quenfold
