#pragma once
// Stands in for the desktop's application for workbooks while it lives: the
// reports that open their file ask for it, and the URLs they asked for are
// kept, in order, instead of starting a spreadsheet program.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    UrlReceiver() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~UrlReceiver() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};
