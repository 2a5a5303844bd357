// The hint card on Windows: a layered popup of the class "lumoC.ShortcutHint" (no activation, tool
// window, topmost), owned by the main window. Its pixels are HintOverlay::paint's, premultiplied
// ARGB, handed over with per-pixel alpha through UpdateLayeredWindow from a 32-bit top-down DIB
// section. Sizes are physical pixels; the card is not scaled by DPI.

#include "host/hint_card.h"
#include "host/hint_overlay.h"

#include <QObject>
#include <QWidget>

#include <windows.h>
#include <windowsx.h>

#include <cstring>

namespace lumo {
namespace {

constexpr wchar_t kClassName[] = L"lumoC.ShortcutHint";
constexpr DWORD kExStyles = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// A 32-bit top-down DIB section of w × h selected into a memory context of the screen.
class Dib {
public:
    Dib(HDC screen, int w, int h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_dc && m_bitmap) {
            m_previous = SelectObject(m_dc, m_bitmap);
        }
    }
    ~Dib() {
        if (m_previous) {
            SelectObject(m_dc, m_previous);
        }
        if (m_bitmap) {
            DeleteObject(m_bitmap);
        }
        if (m_dc) {
            DeleteDC(m_dc);
        }
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    bool valid() const { return m_dc && m_bitmap && m_bits && m_previous; }
    HDC dc() const { return m_dc; }
    uchar* bits() const { return static_cast<uchar*>(m_bits); }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    void* m_bits = nullptr;
};

class Win32HintCard final : public HintCard {
public:
    explicit Win32HintCard(QWidget& owner)
        : m_owner(reinterpret_cast<HWND>(owner.winId())) {}

    ~Win32HintCard() override {
        if (m_window) {
            DestroyWindow(m_window);
        }
    }

    void setContent(QList<HintEntry> entries, int modifierKey) override {
        m_entries = std::move(entries);
        m_modifierKey = modifierKey;
        m_hovered = -1;
        m_backdrop = QImage();
        hideCard();
        if (m_entries.isEmpty() || m_modifierKey == 0) {
            return;
        }
        const int h = height();
        if (m_window) {
            SetWindowPos(m_window, HWND_TOPMOST, 0, 0, HintOverlay::kWidth, h,
                         SWP_NOMOVE | SWP_NOACTIVATE);
            return;
        }
        static const bool registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &Win32HintCard::windowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = kClassName;
            return RegisterClassW(&windowClass) != 0;
        }();
        if (!registered) {
            return;
        }
        // Without a window the card is never shown and "hintVisible" answers false.
        m_window = CreateWindowExW(kExStyles, kClassName, L"", WS_POPUP, 0, 0, HintOverlay::kWidth,
                                   h, m_owner, nullptr, GetModuleHandleW(nullptr), this);
        // The first painting loads the fonts (a third of a second under Wine): done now, so the
        // first appearance is as quick as the later ones.
        HintOverlay::paint(m_entries, m_modifierKey, -1, QImage());
    }

    const QList<HintEntry>& entries() const override { return m_entries; }

    void showOnPrimaryScreen() override {
        if (!m_window) {
            return;
        }
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) {
            return;
        }
        const int x = info.rcWork.left + HintOverlay::kMargin;
        const int y = info.rcWork.top + HintOverlay::kMargin;
        m_hovered = -1;
        captureBackdrop(x, y);
        paint(x, y);
        ShowWindow(m_window, SW_SHOWNOACTIVATE);
        SetWindowPos(m_window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }

    void hideCard() override {
        m_hovered = -1;
        if (m_window) {
            ShowWindow(m_window, SW_HIDE);
        }
    }

    bool isShown() const override { return m_window && IsWindowVisible(m_window); }
    QImage frame() const override { return m_frame; }
    QImage backdrop() const override { return m_backdrop; }

private:
    int height() const { return HintOverlay::heightFor(int(m_entries.size())); }

    // The screen under the card, once per appearance; a failed or too dark capture stays empty
    // and the card uses its opaque fill.
    void captureBackdrop(int x, int y) {
        m_backdrop = QImage();
        const int h = height();
        HDC screen = GetDC(nullptr);
        if (!screen) {
            return;
        }
        {
            Dib dib(screen, HintOverlay::kWidth, h);
            if (dib.valid() &&
                BitBlt(dib.dc(), 0, 0, HintOverlay::kWidth, h, screen, x, y, SRCCOPY)) {
                GdiFlush();
                QImage capture(HintOverlay::kWidth, h, QImage::Format_RGB32);
                const qsizetype row = qsizetype(HintOverlay::kWidth) * 4;
                for (int line = 0; line < h; ++line) {
                    auto* target = reinterpret_cast<quint32*>(capture.scanLine(line));
                    std::memcpy(target, dib.bits() + line * row, size_t(row));
                    for (int i = 0; i < HintOverlay::kWidth; ++i) {
                        target[i] |= 0xFF000000u; // the screen has no alpha
                    }
                }
                if (!HintOverlay::tooDark(capture)) {
                    m_backdrop = capture;
                }
            }
        }
        ReleaseDC(nullptr, screen);
    }

    // Paints the card and hands it to the window at (x, y).
    void paint(int x, int y) {
        const QImage image = HintOverlay::paint(m_entries, m_modifierKey, m_hovered, m_backdrop);
        HDC screen = GetDC(nullptr);
        if (!screen) {
            return;
        }
        {
            Dib dib(screen, image.width(), image.height());
            if (dib.valid()) {
                const qsizetype row = qsizetype(image.width()) * 4;
                for (int line = 0; line < image.height(); ++line) {
                    std::memcpy(dib.bits() + line * row, image.constScanLine(line), size_t(row));
                }
                GdiFlush();
                POINT position{x, y};
                SIZE size{image.width(), image.height()};
                POINT source{0, 0};
                BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                // A failure leaves the previous contents; nothing is reported.
                if (UpdateLayeredWindow(m_window, screen, &position, &size, dib.dc(), &source, 0,
                                        &blend, ULW_ALPHA)) {
                    m_frame = image;
                }
            }
        }
        ReleaseDC(nullptr, screen);
    }

    void repaintInPlace() {
        RECT rect{};
        if (GetWindowRect(m_window, &rect)) {
            paint(rect.left, rect.top);
        }
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_MOUSEMOVE: {
            const int row = HintOverlay::rowAt(GET_Y_LPARAM(lParam), int(m_entries.size()));
            if (row != m_hovered) {
                m_hovered = row;
                repaintInPlace();
            }
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_window;
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_MOUSELEAVE:
            m_hovered = -1;
            repaintInPlace();
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && m_hovered >= 0) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_LBUTTONUP: {
            const int row = HintOverlay::rowAt(GET_Y_LPARAM(lParam), int(m_entries.size()));
            if (row >= 0) {
                // Handled from the event loop, as a message posted to the main window would be.
                QMetaObject::invokeMethod(
                    &m_context,
                    [this, row] {
                        if (onRowClicked) {
                            onRowClicked(row);
                        }
                    },
                    Qt::QueuedConnection);
            }
            return 0;
        }
        case WM_PAINT:
            // The layered window keeps its bitmap.
            ValidateRect(m_window, nullptr);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(m_window, message, wParam, lParam);
    }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto* card = static_cast<Win32HintCard*>(create->lpCreateParams);
            card->m_window = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(card));
        }
        auto* card = reinterpret_cast<Win32HintCard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (card && message != WM_NCCREATE && message != WM_NCDESTROY) {
            return card->handle(message, wParam, lParam);
        }
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_owner;
    HWND m_window = nullptr;
    QObject m_context; // queued clicks die with the card
    QList<HintEntry> m_entries;
    int m_modifierKey = 0;
    int m_hovered = -1;
    QImage m_backdrop;
    QImage m_frame;
};

} // namespace

std::unique_ptr<HintCard> createHintCard(platform::NativeDesktop&, QWidget& owner) {
    return std::make_unique<Win32HintCard>(owner);
}

} // namespace lumo
