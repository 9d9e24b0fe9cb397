#include "Engine/Controls/EngineApplicationSplashDlg.h"

#include <QGuiApplication>
#include <QScreen>

CEngineApplicationSplashDlg::CEngineApplicationSplashDlg(int type, int variant, CKyEvent* painted, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_canvas(type, variant, this), m_painted(painted), m_type(type), m_variant(variant)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWidth, kHeight);
    m_canvas.setGeometry(0, 0, kWidth, kHeight);
    m_canvas.SetPaintedEvent(m_painted);
}

CEngineApplicationSplashDlg::~CEngineApplicationSplashDlg()
{
    m_canvas.StopAnimation();
    if (m_ended)
        m_ended();
}

void CEngineApplicationSplashDlg::Open()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    m_canvas.StartAnimation();
    m_canvas.repaint();
    raise();
    activateWindow();
}

void CEngineApplicationSplashDlg::SetInfoText(const std::wstring& text)
{
    m_canvas.SetInfoText(text);
}
