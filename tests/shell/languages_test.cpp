// The program's own resources in each language they carry: the tray menu, the settings dialog
// and every string block the program reads are there in exactly that language, every string
// the program reads is there and not empty, and each translated menu and dialog keeps the
// English layout, since the code finds menu items by position and dialog controls by id.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "shell/SettingsDialog.h"
#include "shell/Strings.h"

namespace {

constexpr WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

struct Language {
  WORD id;
  const char* name;
};
// Names the language in test names and messages.
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

const Language kLanguages[] = {
    {kEnglish, "English"},
    {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "German"},
    {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), "Spanish"},
    {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "French"},
};

// Every string-table entry the program reads: the two web addresses and the texts.
std::vector<UINT> UsedStringIds() {
  std::vector<UINT> ids{IDS_GALLERY_URL, IDS_HELP_URL};
  for (UINT id = IDS_SETTINGS_TITLE; id <= IDS_MUTE; ++id) ids.push_back(id);
  return ids;
}

// The string-table block that holds string `id`.
WORD StringBlock(UINT id) { return WORD(id / 16 + 1); }

struct ResourceName {
  const wchar_t* type;
  WORD id;
  std::string what;
};

// The menu, the dialog, and the string blocks that hold the used entries.
std::vector<ResourceName> UsedResources() {
  std::vector<ResourceName> names{{RT_MENU, IDR_TRAYMENU, "menu"},
                                  {RT_DIALOG, IDD_SETTINGS, "dialog"}};
  std::set<WORD> blocks;
  for (UINT id : UsedStringIds()) blocks.insert(StringBlock(id));
  for (WORD block : blocks) {
    names.push_back({RT_STRING, block, "string block " + std::to_string(block)});
  }
  return names;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  reinterpret_cast<std::set<WORD>*>(found)->insert(language);
  return TRUE;
}

// The resource in exactly that language (FindResourceExW looks for no other), or null.
const void* ResourceIn(const wchar_t* type, WORD id, WORD language) {
  HRSRC found = FindResourceExW(nullptr, type, MAKEINTRESOURCEW(id), language);
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  return loaded ? LockResource(loaded) : nullptr;
}

// Sets the player's string language for one scope and puts the old one back.
class StringLanguage {
 public:
  explicit StringLanguage(WORD language) : m_Saved(g_LanguageId) { g_LanguageId = language; }
  ~StringLanguage() { g_LanguageId = m_Saved; }

 private:
  WORD m_Saved;
};

// One line per menu item: where it is, its command id, whether it is a separator, a submenu
// or a text item with or without text.
void DescribeMenu(HMENU menu, const std::string& path, std::vector<std::string>& out) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const std::string at = path + std::to_string(i);
    if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) {
      out.push_back(at + " separator");
      continue;
    }
    const bool hasText = GetMenuStringW(menu, i, nullptr, 0, MF_BYPOSITION) > 0;
    const std::string text = hasText ? " text" : " NO TEXT";
    if (HMENU sub = GetSubMenu(menu, i)) {
      out.push_back(at + " submenu" + text);
      DescribeMenu(sub, at + ".", out);
    } else {
      out.push_back(at + " command " + std::to_string(GetMenuItemID(menu, i)) + text);
    }
  }
}

std::vector<std::string> MenuLayout(WORD language) {
  const void* bytes = ResourceIn(RT_MENU, IDR_TRAYMENU, language);
  if (!bytes) return {"no menu"};
  HMENU menu = LoadMenuIndirectW(bytes);
  if (!menu) return {"menu not loaded"};
  std::vector<std::string> layout;
  DescribeMenu(menu, "", layout);
  DestroyMenu(menu);
  return layout;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// The dialog's client size, then one line per control in creation order: its class, its id,
// its top left corner in the dialog's client pixels, and whether it shows a text.
std::vector<std::string> DialogLayout(WORD language) {
  const void* bytes = ResourceIn(RT_DIALOG, IDD_SETTINGS, language);
  if (!bytes) return {"no dialog"};
  InitSettingsDialogControls();
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                           static_cast<LPCDLGTEMPLATEW>(bytes), nullptr,
                                           PlainDialogProc, 0);
  if (!dialog) return {"dialog not created"};
  RECT client{};
  GetClientRect(dialog, &client);
  std::vector<std::string> layout{"dialog " + std::to_string(client.right) + " x " +
                                  std::to_string(client.bottom)};
  for (HWND control = GetWindow(dialog, GW_CHILD); control;
       control = GetWindow(control, GW_HWNDNEXT)) {
    char cls[64] = {};
    GetClassNameA(control, cls, sizeof cls);
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    const bool hasText = GetWindowTextLengthW(control) > 0;
    layout.push_back(std::string(cls) + " " + std::to_string(GetDlgCtrlID(control)) + " at " +
                     std::to_string(r.left) + ", " + std::to_string(r.top) +
                     (hasText ? " text" : " no text"));
  }
  DestroyWindow(dialog);
  return layout;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(ResourceLanguages, EveryUsedResourceComesInTheFourLanguagesAndNoOther) {
  std::set<WORD> expected;
  for (const Language& language : kLanguages) expected.insert(language.id);
  for (const ResourceName& name : UsedResources()) {
    std::set<WORD> found;
    EnumResourceLanguagesW(nullptr, name.type, MAKEINTRESOURCEW(name.id), AddLanguage,
                           reinterpret_cast<LONG_PTR>(&found));
    EXPECT_EQ(expected, found) << name.what;
    for (const Language& language : kLanguages) {
      EXPECT_NE(nullptr, ResourceIn(name.type, name.id, language.id))
          << name.what << " in " << language.name;
    }
  }
}

class ResourceLanguage : public testing::TestWithParam<Language> {};

TEST_P(ResourceLanguage, EveryUsedStringIsThereAndNotEmpty) {
  std::vector<std::wstring> english;
  {
    StringLanguage scope(kEnglish);
    for (UINT id : {IDS_GALLERY_URL, IDS_HELP_URL}) english.push_back(GetLocalizedString(id));
  }
  StringLanguage scope(GetParam().id);
  for (UINT id : UsedStringIds()) {
    // The loader falls back to English only for a block the language lacks: with the block
    // there, a missing entry reads as empty.
    ASSERT_NE(nullptr, ResourceIn(RT_STRING, StringBlock(id), GetParam().id)) << "block of " << id;
    wchar_t text[260];
    EXPECT_TRUE(LoadLocalizedString(id, text)) << "string " << id << " missing or empty";
  }
  // The web pages are the same in every language.
  EXPECT_EQ(english[0], GetLocalizedString(IDS_GALLERY_URL));
  EXPECT_EQ(english[1], GetLocalizedString(IDS_HELP_URL));
}

TEST(ResourceLanguages, AccentedTextsComeOutAsWrittenInEachLanguage) {
  // A resource file read in the wrong code page still yields a string in every entry, each
  // accent turned into two or three other letters; only the exact text shows it. The
  // expected texts are spelt in escapes, so that this file's own encoding cannot hide it.
  struct Case {
    WORD language;
    UINT id;
    const wchar_t* text;
  };
  const Case cases[] = {
      {kEnglish, IDS_GALLERY_BUTTON, L"Get more wallpapers\u2026"},
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), IDS_VOLUME_LABEL, L"Lautst\u00e4rke"},
      {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), IDS_SETTINGS_TITLE, L"Configuraci\u00f3n"},
      // French puts a no-break space before the colon.
      {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), IDS_PRIORITY_LABEL, L"Priorit\u00e9\u00a0:"},
  };
  for (const Case& c : cases) {
    StringLanguage scope(c.language);
    EXPECT_EQ(std::wstring(c.text), GetLocalizedString(c.id)) << "string " << c.id << " in language " << c.language;
  }
}

TEST_P(ResourceLanguage, MenuHasTheEnglishCommandsInTheirPlaces) {
  const std::vector<std::string> english = MenuLayout(kEnglish);
  ASSERT_EQ(0u, english.front().find("0 submenu")) << Joined(english);
  EXPECT_EQ(Joined(english), Joined(MenuLayout(GetParam().id)));
}

TEST_P(ResourceLanguage, DialogHasTheEnglishControlsInTheirPlaces) {
  const std::vector<std::string> english = DialogLayout(kEnglish);
  ASSERT_GT(english.size(), 10u) << Joined(english);
  EXPECT_EQ(Joined(english), Joined(DialogLayout(GetParam().id)));
}

TEST(SettingsDialogLanguage, ComesInThePlayersLanguageWhateverTheUsers) {
  // A German user (Windows picks a resource's language by the thread's UI language, Wine
  // by its locale: both are set): left to the system, the dialog's template would be the
  // German one, and the header and the texts no string replaces would show in German
  // beside English ones.
  const WORD german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  const LANGID savedUi = GetThreadUILanguage();
  const LCID savedLocale = GetThreadLocale();
  SetThreadUILanguage(german);
  SetThreadLocale(MAKELCID(german, SORT_DEFAULT));
  HWND dialog = ShowSettingsDialog(false);
  SetThreadLocale(savedLocale);
  SetThreadUILanguage(savedUi);
  ASSERT_NE(nullptr, dialog);
  std::wstring header(260, L'\0');
  header.resize(GetWindowTextW(GetWindow(dialog, GW_CHILD), header.data(), int(header.size())));
  DestroyWindow(dialog);
  StringLanguage scope(kEnglish);
  EXPECT_EQ(GetLocalizedString(IDS_HEADER), header);
}

INSTANTIATE_TEST_SUITE_P(Resources, ResourceLanguage, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
