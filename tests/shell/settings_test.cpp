/*
 * Tests settings storage, autorun registration, browser launching and string lookup against the
 * real registry. RegistryValueGuard records a value, and which keys on its path are absent, when
 * built, and puts all of it back when destroyed. Each fixture builds its guards before deleting
 * the values, so tests start from defaults and leave the registry as they found it. SetRaw, GetRaw
 * and DeleteValue work on raw bytes, so tests can plant malformed values and check the exact type
 * and size the code writes. The browser tests launch a recorder beside the test executable and
 * read back the process id and command line it writes to the file named by TW_RECORD_FILE.
 */
#include "shell/Autorun.h"
#include "shell/Settings.h"
#include "shell/Strings.h"
#include "shell/WebLink.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts one registry value back as it was (or removes it), and removes the keys on its path
// that the test created.
class RegistryValueGuard {
 public:
  // A null name guards the key's default value. m_HasName keeps that case apart from an empty
  // name, since m_Name cannot hold null.
  RegistryValueGuard(HKEY root, std::wstring path, const wchar_t* name)
      : m_Root(root), m_Path(std::move(path)), m_Name(name ? name : L""), m_HasName(name != nullptr) {
    // Remember which keys on the path are missing now, deepest last.
    std::wstring sofar;
    // Walks the path one segment at a time. For "Software\\A\\B" where only Software exists, it
    // records "Software\\A" and then "Software\\A\\B", so the destructor removes exactly those.
    size_t start = 0;
    while (start < m_Path.size()) {
      size_t end = m_Path.find(L'\\', start);
      if (end == std::wstring::npos) end = m_Path.size();
      // Skips the empty segments that a leading or doubled backslash produces.
      if (end > start) {
        sofar = m_Path.substr(0, end);
        HKEY k = nullptr;
        if (RegOpenKeyExW(m_Root, sofar.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS)
          RegCloseKey(k);
        else
          m_MissingKeys.push_back(sofar);
      }
      start = end + 1;
    }
    HKEY key = nullptr;
    // With the key absent there is nothing to save. m_Existed stays false, and the destructor
    // deletes whatever value the test left.
    if (RegOpenKeyExW(m_Root, m_Path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    // The first query learns only the type and size; the second reads into a buffer of that size.
    // A zero-size value passes null instead of the data of an empty vector.
    if (RegQueryValueExW(key, ValueName(), nullptr, &m_Type, nullptr, &size) == ERROR_SUCCESS) {
      m_Data.resize(size);
      RegQueryValueExW(key, ValueName(), nullptr, &m_Type, m_Data.empty() ? nullptr : m_Data.data(),
                       &size);
      m_Existed = true;
    }
    RegCloseKey(key);
  }

  // Restores the saved bytes and type, or removes the value if none existed. It then removes the
  // keys that were missing at construction.
  ~RegistryValueGuard() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_Root, m_Path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      if (m_Existed)
        RegSetValueExW(key, ValueName(), 0, m_Type, m_Data.empty() ? nullptr : m_Data.data(),
                       DWORD(m_Data.size()));
      else
        RegDeleteValueW(key, ValueName());
      RegCloseKey(key);
    }
    // Reverse order deletes the deepest keys first. The two calls together take each key away
    // along with anything a test wrote under it.
    for (auto it = m_MissingKeys.rbegin(); it != m_MissingKeys.rend(); ++it)
      RegDeleteTreeW(m_Root, it->c_str()), RegDeleteKeyW(m_Root, it->c_str());
  }

  // Null selects the key's default value in the registry calls.
  const wchar_t* ValueName() const { return m_HasName ? m_Name.c_str() : nullptr; }

 private:
  HKEY m_Root;
  std::wstring m_Path, m_Name;
  bool m_HasName;
  // Decides whether the destructor restores the value or deletes it.
  bool m_Existed = false;
  DWORD m_Type = 0;
  std::vector<BYTE> m_Data;
  // Paths that were missing at construction, shallowest first.
  std::vector<std::wstring> m_MissingKeys;
};

// Creates the key path if needed and writes raw bytes of any type and size, so tests can plant
// values the settings code never writes itself. On failure, ASSERT_EQ ends only this helper, not
// the calling test.
void SetRaw(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
            const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void DeleteValue(HKEY root, const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

struct RawValue {
  bool found = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// Returns a value's type and exact bytes. found stays false when the key or the value is missing.
RawValue GetRaw(HKEY root, const std::wstring& path, const wchar_t* name) {
  RawValue v;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.bytes.resize(size);
    RegQueryValueExW(key, name, nullptr, &v.type, v.bytes.data(), &size);
    // Trims to the size the second query reports.
    v.bytes.resize(size);
    v.found = true;
  }
  RegCloseKey(key);
  return v;
}

// Bytes of any length other than four read as 0.
DWORD AsDword(const RawValue& v) {
  DWORD d = 0;
  if (v.bytes.size() == 4) memcpy(&d, v.bytes.data(), 4);
  return d;
}

// Every value the store and LoadStartupSettings read, so the fixture can guard and clear all of
// them.
const wchar_t* const kAllSettings[] = {kSleepTimeValue, kPicPosValue, kIconSmoothingValue,
                                       kMuteValue, kSoundVolumeValue, kShowDialogValue};

class SettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : kAllSettings) {
      // Guard first, delete second: the guard has already saved the user's value, so the deletion
      // is undone in TearDown.
      m_Guards.emplace_back(new RegistryValueGuard(HKEY_CURRENT_USER, kSettingsKeyPath, name));
      DeleteValue(HKEY_CURRENT_USER, kSettingsKeyPath, name);
    }
  }
  void TearDown() override {
    for (auto* g : m_Guards) delete g;
  }
  std::vector<RegistryValueGuard*> m_Guards;
};

// ---- Settings --------------------------------------------------------------------------

TEST_F(SettingsRegistry, FreshUserGetsTheDefaultsAndChangesAreWrittenAsDwords) {
  SettingsStore fresh;
  // The interval the FrameInterval table gives for sleep time 1.
  EXPECT_EQ(fresh.GetFrameIntervalMs(), 30u);  // priority Normal
  EXPECT_EQ(fresh.GetPicPos(), DWORD(kPicPosFill));
  EXPECT_FALSE(fresh.GetIconSmoothing());
  EXPECT_TRUE(fresh.GetMute());
  EXPECT_EQ(fresh.GetSoundVolume(), 100u);
  DWORD showDialog = 1;
  EXPECT_TRUE(LoadStartupSettings(&showDialog));
  EXPECT_EQ(showDialog, 1u);

  fresh.SetSleepTime(2);
  fresh.SetPicPos(kPicPosFit);
  fresh.SetIconSmoothing(true);
  fresh.SetMute(false);
  fresh.SetSoundVolume(35);
  EXPECT_TRUE(WriteRegistryDword(0, kShowDialogValue));
  // Sleep time 2 maps to 60 ms straight away, with no new store.
  EXPECT_EQ(fresh.GetFrameIntervalMs(), 60u);  // the cache follows the setter

  // Each setting is stored as a four-byte REG_DWORD: Fit as 1, the booleans as 1 and 0, and the
  // volume as given.
  const struct {
    const wchar_t* name;
    DWORD stored;
  } expected[] = {{kSleepTimeValue, 2},  {kPicPosValue, 1}, {kIconSmoothingValue, 1},
                  {kMuteValue, 0},       {kSoundVolumeValue, 35}, {kShowDialogValue, 0}};
  for (const auto& e : expected) {
    const RawValue raw = GetRaw(HKEY_CURRENT_USER, kSettingsKeyPath, e.name);
    ASSERT_TRUE(raw.found) << e.name;
    EXPECT_EQ(raw.type, DWORD(REG_DWORD)) << e.name;
    EXPECT_EQ(raw.bytes.size(), 4u) << e.name;
    EXPECT_EQ(AsDword(raw), e.stored) << e.name;
  }
  // The quotes are part of the names: the unquoted spelling holds nothing.
  EXPECT_FALSE(GetRaw(HKEY_CURRENT_USER, kSettingsKeyPath, L"Sleep time").found);

  SettingsStore next;  // as a new process
  EXPECT_EQ(next.GetFrameIntervalMs(), 60u);
  EXPECT_EQ(next.GetPicPos(), DWORD(kPicPosFit));
  EXPECT_TRUE(next.GetIconSmoothing());
  EXPECT_FALSE(next.GetMute());
  EXPECT_EQ(next.GetSoundVolume(), 35u);
  // Reset to 1 so the 0 expected below must come from the registry.
  showDialog = 1;
  EXPECT_TRUE(LoadStartupSettings(&showDialog));
  EXPECT_EQ(showDialog, 0u);
}

TEST_F(SettingsRegistry, ReadsOnceAndKeepsTheCache) {
  SettingsStore store;
  EXPECT_EQ(store.GetPicPos(), DWORD(kPicPosFill));
  const DWORD stretch = 0;
  // Writes 0, the stored form of Stretch, without going through the store.
  SetRaw(HKEY_CURRENT_USER, kSettingsKeyPath, kPicPosValue, REG_DWORD, &stretch, 4);
  EXPECT_EQ(store.GetPicPos(), DWORD(kPicPosFill));  // another process's change is not seen
  EXPECT_EQ(SettingsStore().GetPicPos(), DWORD(kPicPosStretch));
}

struct OddValue {
  const char* what;
  const wchar_t* name;
  DWORD type;
  std::vector<BYTE> bytes;
};

// The little-endian bytes of d, e.g. Dword(1000) is {0xE8, 0x03, 0, 0}.
std::vector<BYTE> Dword(DWORD d) { return {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)}; }

TEST_F(SettingsRegistry, OddStoredValuesGiveSafeSettings) {
  const OddValue values[] = {
      {"hostile sleep time", kSleepTimeValue, REG_DWORD, Dword(0xFFFFFFFF)},
      {"picpos 7", kPicPosValue, REG_DWORD, Dword(7)},
      {"volume above 100", kSoundVolumeValue, REG_DWORD, Dword(1000)},
      {"smoothing as any nonzero", kIconSmoothingValue, REG_DWORD, Dword(5)},
      {"mute as a string", kMuteValue, REG_SZ, {'0', 0, 0, 0}},
      {"show dialog as a 2-byte dword", kShowDialogValue, REG_DWORD, {0, 0}},
  };
  for (const auto& v : values)
    SetRaw(HKEY_CURRENT_USER, kSettingsKeyPath, v.name, v.type, v.bytes.data(),
           DWORD(v.bytes.size()));

  SettingsStore store;
  // The largest sleep time gives the timer maximum, not a wrapped product.
  EXPECT_EQ(store.GetFrameIntervalMs(), DWORD(USER_TIMER_MAXIMUM));
  // Position 7 is out of range, so Fill, the default, comes back.
  EXPECT_EQ(store.GetPicPos(), DWORD(kPicPosFill));
  // 1000 gives 100, which is both the default and the top of the range.
  EXPECT_EQ(store.GetSoundVolume(), 100u);
  EXPECT_TRUE(store.GetIconSmoothing());
  EXPECT_TRUE(store.GetMute());  // not a DWORD: the default stays
  DWORD showDialog = 1;
  EXPECT_TRUE(LoadStartupSettings(&showDialog));
  // A two-byte DWORD is ignored, so the starting 1 stays.
  EXPECT_EQ(showDialog, 1u);

  // Wider or narrower than a DWORD, or of another type, is never half-read.
  const OddValue notDwords[] = {
      {"qword", kSleepTimeValue, REG_QWORD, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"one byte", kPicPosValue, REG_BINARY, {0}},
      {"binary of four", kSoundVolumeValue, REG_BINARY, Dword(10)},
      {"empty", kMuteValue, REG_DWORD, {}},
  };
  for (const auto& v : notDwords)
    SetRaw(HKEY_CURRENT_USER, kSettingsKeyPath, v.name, v.type, v.bytes.data(),
           DWORD(v.bytes.size()));
  SettingsStore again;
  // A REG_QWORD holding 2 is not read as sleep time 2, so the interval is the default 30, not 60.
  EXPECT_EQ(again.GetFrameIntervalMs(), 30u);
  EXPECT_EQ(again.GetPicPos(), DWORD(kPicPosFill));
  EXPECT_EQ(again.GetSoundVolume(), 100u);
  EXPECT_TRUE(again.GetMute());
}

// The table fits 5·(s+1)·(s+2). s = 3 gives 5·4·5 = 100, and s = 20000 gives 2000300010, which is
// still below USER_TIMER_MAXIMUM. s = 30000 would give 4500450010, past 32 bits, and comes back as
// USER_TIMER_MAXIMUM instead.
TEST(FrameInterval, FollowsTheFormulaWithoutOverflow) {
  const struct {
    DWORD s, ms;
  } cases[] = {{0, 10},
               {1, 30},
               {2, 60},
               {3, 100},
               {20000, 2000300010u},
               {30000, DWORD(USER_TIMER_MAXIMUM)},
               {0xFFFFFFFF, DWORD(USER_TIMER_MAXIMUM)}};
  for (const auto& c : cases) EXPECT_EQ(FrameIntervalForSleepTime(c.s), c.ms) << c.s;
}

// ---- Autorun ----------------------------------------------------------------------------

class AutorunRegistry : public ::testing::Test {
 protected:
  // m_Guard is a member, so it has saved the user's entry before this deletion runs.
  void SetUp() override { DeleteValue(HKEY_CURRENT_USER, kRunKeyPath, kAutorunValue); }
  RegistryValueGuard m_Guard{HKEY_CURRENT_USER, kRunKeyPath, kAutorunValue};
};

TEST_F(AutorunRegistry, ValueIsTheQuotedPathAndDashDWithItsTerminator) {
  EXPECT_FALSE(IsAutorunSet());
  ASSERT_TRUE(SetAutorun());
  const std::wstring path = GetProgramPath();
  ASSERT_FALSE(path.empty());
  // The path is quoted so that a path with spaces stays one argument, and -d follows it.
  const std::wstring expected = L"\"" + path + L"\" -d";
  const RawValue raw = GetRaw(HKEY_CURRENT_USER, kRunKeyPath, kAutorunValue);
  ASSERT_TRUE(raw.found);
  EXPECT_EQ(raw.type, DWORD(REG_SZ));
  // The stored size counts the terminating null, one wchar_t more than the text.
  ASSERT_EQ(raw.bytes.size(), (expected.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw.bytes.data())), expected);
  EXPECT_TRUE(IsAutorunSet());
}

TEST_F(AutorunRegistry, LongPathIsStoredWholeAndReportedAsSet) {
  std::wstring path = L"C:\\Program Files\\";
  while (path.size() < 250) path += L"a rather long folder name\\";
  path += L"player.exe";
  ASSERT_GT(path.size(), size_t(MAX_PATH));
  ASSERT_TRUE(SetAutorunFor(path));
  const RawValue raw = GetRaw(HKEY_CURRENT_USER, kRunKeyPath, kAutorunValue);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw.bytes.data())),
            L"\"" + path + L"\" -d");
  EXPECT_TRUE(IsAutorunSetFor(path));
  // A different path is not reported as set.
  EXPECT_FALSE(IsAutorunSetFor(L"C:\\elsewhere\\player.exe"));
}

TEST_F(AutorunRegistry, OtherValuesAreNotOurs) {
  const std::wstring path = L"C:\\p\\player.exe";
  const struct {
    const char* what;
    DWORD type;
    std::wstring text;
  } cases[] = {
      {"path at the very start", REG_SZ, path + L" -d"},
      {"another program", REG_SZ, L"\"C:\\q\\other.exe\" -d"},
      {"not a string", REG_BINARY, L"\"" + path + L"\" -d"},
  };
  // The unquoted path at the start, another program's path and the right text stored as REG_BINARY
  // must each read as not set.
  for (const auto& c : cases) {
    SetRaw(HKEY_CURRENT_USER, kRunKeyPath, kAutorunValue, c.type, c.text.c_str(),
           DWORD((c.text.size() + 1) * sizeof(wchar_t)));
    EXPECT_FALSE(IsAutorunSetFor(path)) << c.what;
  }
  // A string without its terminator is still read safely.
  const std::wstring unterminated = L"\"" + path + L"\"";
  // The stored text has neither a terminator nor -d, and is still reported as set for this path.
  SetRaw(HKEY_CURRENT_USER, kRunKeyPath, kAutorunValue, REG_SZ, unterminated.c_str(),
         DWORD(unterminated.size() * sizeof(wchar_t)));
  EXPECT_TRUE(IsAutorunSetFor(path));
}

// ---- Web links --------------------------------------------------------------------------

TEST(BrowserCommandLine, QuotedPlaceholderIsReplacedLiterally) {
  // The address holds %s and %n, so it must come through literally and not be read as format
  // codes.
  const std::wstring url = L"http://example.test/a.php?x=%s%n&y=1";
  const struct {
    const wchar_t* command;
    std::wstring line;
  } cases[] = {
      {L"\"C:\\b\\browser.exe\" \"%1\"", L"\"C:\\b\\browser.exe\" \"" + url + L"\""},
      {L"\"C:\\b\\browser.exe\" -nohome", L"\"C:\\b\\browser.exe\" -nohome " + url},
      {L"C:\\b\\browser.exe %1", L"C:\\b\\browser.exe %1 " + url},  // unquoted: appended
      {L"\"C:\\b\\100%d.exe\" -osint -url \"%1\" %s",
       L"\"C:\\b\\100%d.exe\" -osint -url \"" + url + L"\" %s"},
  };
  // A quoted %1 is replaced by the address. Otherwise the address is appended after a space, and
  // an unquoted %1, %d in the path or a trailing %s stay as written.
  for (const auto& c : cases) EXPECT_EQ(BuildBrowserCommandLine(c.command, url), c.line);
}

// Whether this process still holds a handle to the process `pid` or to one of its threads.
bool HoldsHandleTo(DWORD pid) {
  // Tries each multiple of four from 4 to 0xFFFC as a handle and asks whether it names a process
  // or thread of pid. Values that are not such handles make both calls return 0, which is not the
  // recorder's id.
  for (uintptr_t v = 4; v < 0x10000; v += 4) {
    HANDLE h = reinterpret_cast<HANDLE>(v);
    if (GetProcessId(h) == pid || GetProcessIdOfThread(h) == pid) return true;
  }
  return false;
}

class BrowserRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t exe[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
    std::wstring dir = exe;
    // Keeps the directory together with its trailing backslash.
    dir.resize(dir.rfind(L'\\') + 1);
    m_Recorder = dir + L"url_recorder.exe";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_Record = std::wstring(temp) + L"tw_url_record.txt";
    // Otherwise a record left from an earlier run could be read as this test's.
    DeleteFileW(m_Record.c_str());
    // Set in this process's environment, where the launched recorder is expected to find it.
    SetEnvironmentVariableW(L"TW_RECORD_FILE", m_Record.c_str());
  }
  void TearDown() override {
    DeleteFileW(m_Record.c_str());
    SetEnvironmentVariableW(L"TW_RECORD_FILE", nullptr);
  }

  // Writes the key's default value, counting the terminator in the size.
  void SetBrowserCommand(const std::wstring& command) {
    SetRaw(HKEY_CLASSES_ROOT, kBrowserCommandKey, nullptr, REG_SZ, command.c_str(),
           DWORD((command.size() + 1) * sizeof(wchar_t)));
  }

  // The recorded command line, waiting for the recorder to finish (60 s at most).
  std::wstring Recorded() {
    // 600 tries, 100 ms apart, give the 60 s limit.
    for (int i = 0; i < 600; ++i) {
      HANDLE f = CreateFileW(m_Record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        // The size in bytes divided by two gives the character count.
        std::wstring text(GetFileSize(f, nullptr) / sizeof(wchar_t), L'\0');
        DWORD got = 0;
        ReadFile(f, text.data(), DWORD(text.size() * sizeof(wchar_t)), &got, nullptr);
        CloseHandle(f);
        // Deleted so that the next case waits for its own record.
        DeleteFileW(m_Record.c_str());
        return text;
      }
      Sleep(100);
    }
    return L"(nothing recorded)";
  }

  // Guards the default value (null name) of the browser command key.
  RegistryValueGuard m_Guard{HKEY_CLASSES_ROOT, kBrowserCommandKey, nullptr};
  std::wstring m_Recorder, m_Record;
};

TEST_F(BrowserRegistry, StartsTheRegisteredBrowserWithTheAddress) {
  const std::wstring url = L"http://example.test/gallery.php?page=wallpaper&utm_nooverride=1%n";
  const struct {
    const char* what;
    std::wstring command;
    std::wstring line;
  } cases[] = {
      {"quoted placeholder", L"\"" + m_Recorder + L"\" \"%1\"",
       L"\"" + m_Recorder + L"\" \"" + url + L"\""},
      {"no placeholder", L"\"" + m_Recorder + L"\" --new-window",
       L"\"" + m_Recorder + L"\" --new-window " + url},
  };
  for (const auto& c : cases) {
    SetBrowserCommand(c.command);
    ASSERT_TRUE(OpenUrl(url)) << c.what;
    const std::wstring recorded = Recorded();
    // The record is the process id, a newline, then the command line.
    const size_t newline = recorded.find(L'\n');
    ASSERT_NE(newline, std::wstring::npos) << c.what;
    EXPECT_EQ(recorded.substr(newline + 1), c.line) << c.what;
    const DWORD pid = DWORD(std::stoul(recorded.substr(0, newline)));
    // After OpenUrl returns, this process must hold no handle to the recorder's process or
    // threads.
    EXPECT_FALSE(HoldsHandleTo(pid)) << c.what << ": process or thread handle left open";
  }
}

TEST_F(BrowserRegistry, FailsWithoutAStartableBrowser) {
  // A command naming a missing program and an empty command must each make OpenUrl fail.
  SetBrowserCommand(L"\"C:\\no\\such\\browser.exe\" \"%1\"");
  EXPECT_FALSE(OpenUrl(L"http://example.test/"));
  SetBrowserCommand(L"");
  EXPECT_FALSE(OpenUrl(L"http://example.test/"));
}

// ---- Strings ----------------------------------------------------------------------------

TEST(LocalizedStrings, ReadsTheStringTableInTheFixedLanguage) {
  // Saved and restored by hand because each case sets the global language.
  const WORD saved = g_LanguageId;
  // Id 40 lies in block 40 / 16 + 1 = 3. German (1031) reads its own text for id 1 but English for
  // id 40, from a block German lacks. Id 2 is a gap in an existing block and reads as empty, and
  // id 999 lies in block 63, which does not exist. Id 41 is cut to 259 characters.
  const struct {
    WORD language;
    UINT id;
    std::wstring text;
  } cases[] = {
      {1033, 1, L"first"},   {1033, 3, L"third"},       {1033, 2, L""},  // a gap
      {1033, 40, L"block three"}, {1033, 999, L""},                       // no such block
      {1031, 1, L"erste"},   {1031, 40, L"block three"},                  // falls back to 1033
      {1033, 41, std::wstring(259, L'x')},                                // cut at 259
  };
  for (const auto& c : cases) {
    g_LanguageId = c.language;
    EXPECT_EQ(GetLocalizedString(c.id), c.text) << c.language << "/" << c.id;
  }
  g_LanguageId = saved;
}

}  // namespace
