// Helper program of the hook tests: puts a child window of its own process
// into a frame window of another process (named by its handle in decimal on
// the command line), as an application frame that hosts another program's
// window does. Ends when the frame is gone, or after 60 s.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HWND frame = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(argv[1], nullptr, 10)));
    if (!IsWindow(frame)) return 3;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TrelliskHostedChild";
    RegisterClassW(&wc);
    HWND child = CreateWindowExW(0, L"TrelliskHostedChild", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!child) return 4;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (IsWindow(frame) && GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return 0;
}
