/*
 * Holds the Turkish wording, the last step of a lookup that comes from `text` or `filled` through
 * `text_in`. The views point at string literals, so they stay valid for the whole run. Marks leave
 * here unreplaced, and `filled_text` puts the parts in afterwards. A mark's number picks its part,
 * so a sentence may place its marks in whatever order Turkish needs, as long as each number keeps
 * the meaning given beside the key.
 */
#include "text/language_tables.hpp"

namespace dorvatak::text::tables {

// A switch without a default: the compiler names any key this table leaves out.
std::string_view turkish(Key key) {
    switch (key) {
    case Key::shell_name: return "DorvaTak";
    case Key::shell_description: return "DorvaTak masaüstü kabuğu";

    case Key::menu_file: return "Dosya";
    case Key::menu_edit: return "Düzen";
    case Key::menu_window: return "Pencere";
    case Key::menu_help: return "Yardım";
    case Key::item_undo: return "Geri Al";
    case Key::item_redo: return "Yinele";
    case Key::item_cut: return "Kes";
    case Key::item_copy: return "Kopyala";
    case Key::item_paste: return "Yapıştır";
    case Key::item_select_all: return "Tümünü Seç";
    case Key::item_minimize: return "Simge Durumuna Küçült";
    case Key::item_maximize: return "Büyüt";
    case Key::item_hide: return "Gizle";
    case Key::item_close_window: return "Pencereyi Kapat";
    case Key::item_quit: return "Çıkış";
    case Key::item_about: return "{1} Hakkında";

    case Key::tray_show: return "DorvaTak'ı Aç";
    case Key::tray_quit: return "Çıkış";

    case Key::permission_title: return "İzin isteği";
    case Key::permission_message: return "{1} izin istiyor: {2}";
    // The space belongs to the separator: "kamera" and "mikrofon" joined with it read "kamera,
    // mikrofon", ready to be the second part of `permission_message`.
    case Key::permission_list_separator: return ", ";
    // Tells the user that the answer lasts until the preferences file is deleted, so this wording
    // depends on where and how long answers are kept.
    case Key::permission_detail: return "Yanıtınız hatırlanır; tercihler dosyası silinene kadar bir daha sorulmaz.";
    case Key::permission_allow: return "izin ver";
    case Key::permission_deny: return "reddet";
    case Key::permission_camera: return "kamera";
    case Key::permission_microphone: return "mikrofon";
    case Key::permission_screen: return "ekran paylaşımı";
    case Key::permission_location: return "konum";
    case Key::permission_clipboard: return "panodakileri okuma";
    case Key::context_open_link_in_browser: return "Bağlantıyı Tarayıcıda Aç";

    case Key::download_finished_title: return "İndirme tamamlandı";
    case Key::download_finished_body: return "{1} İndirilenler klasörüne kaydedildi.";
    case Key::download_failed_title: return "İndirme başarısız";
    case Key::download_failed_body: return "{1} indirilemedi.";
    case Key::downloading_title: return "{1} · indiriliyor";
    // Turkish writes the percent sign before the number, and `filled_text` copies it as plain
    // text: the parts "Rapor" and "40" give "Rapor · indiriliyor %40". The share therefore has to
    // come without a sign of its own.
    case Key::downloading_title_with_share: return "{1} · indiriliyor %{2}";
    case Key::download_open_folder: return "Klasörü aç";
    case Key::download_kept_body: return "{1} adı dolu olduğundan İndirilenler klasörüne {2} adıyla kaydedildi.";
    case Key::download_no_room_body: return "{1} indirilemedi: İndirilenler klasöründe yeterli boş yer yok.";
    case Key::download_refused_elsewhere:
        return "DorvaTak: kullanıcı bir şeye tıklamadan başka bir yerden başlatılan indirme engellendi.";
    case Key::download_refused_in_a_row:
        return "DorvaTak: kullanıcı bir şeye tıklamadan art arda başlatılan bir indirme daha engellendi.";
    case Key::download_not_moved:
        return "DorvaTak: indirilen {1} kendi adıyla kaydedilemedi; İndirilenler klasöründe {2} adıyla duruyor.";

    case Key::notification_open: return "Aç";

    case Key::back_to_application: return "Uygulamaya dön";
    case Key::site_secure: return "{1} · güvenli bağlantı";
    case Key::site_insecure: return "{1} · güvenli olmayan bağlantı";
    case Key::site_unreachable: return "{1} açılamadı.";
    case Key::opened_in_browser: return "{1} tarayıcınızda açıldı.";

    case Key::shortcut_held_elsewhere:
        // The combination is written out instead of being a mark, so a change of the focus
        // shortcut needs a change here too.
        return "Ctrl+Alt+P kısayolu başka bir uygulama tarafından kullanılıyor; DorvaTak kısayolsuz çalışıyor.";
    case Key::autostart_reason: return "DorvaTak oturum açılınca arka planda başlasın";
    case Key::shortcut_description: return "DorvaTak penceresine odaklan";

    case Key::startup_build_failed: return "DorvaTak masaüstü derlenemedi: {1}";
    case Key::startup_shortcut_invalid: return "geçerli kısayol: {1}";
    case Key::second_launch_unanswered:
        return "DorvaTak zaten çalışıyor, ancak bu açılışa bir saniye içinde karşılık vermedi.";

    case Key::version_shell: return "DorvaTak masaüstü {1}";
    case Key::version_engine: return "Web motoru: WebKitGTK {1}";
    case Key::version_toolkit: return "Arayüz: GTK {1}";

    // The full stop after "{1}" makes the number an ordinal, and the sentence brings its own last
    // full stop, which is why the reasons below end without one. The parts "2" and "bir adres
    // değil" give "2. bağımsız değişkeni yok sayıldı: bir adres değil."
    case Key::link_argument_ignored: return "DorvaTak: komut satırının {1}. bağımsız değişkeni yok sayıldı: {2}.";
    case Key::link_too_long: return "adres 8 KiB'tan uzun";
    case Key::link_bad_percent_encoding: return "adreste bozuk bir yüzde kodlaması var";
    case Key::link_not_an_address: return "bir adres değil";
    case Key::link_has_credentials: return "adreste kullanıcı bilgisi var";
    case Key::link_has_port: return "adreste bağlantı noktası var";
    // This reason has a mark of its own and must be filled before it becomes a part of
    // `link_argument_ignored`, because inserted parts are not scanned again and a raw "{1}" would
    // be shown.
    case Key::link_wrong_start: return "bağlantı {1} ile başlamalı";
    case Key::link_not_application_site: return "adres uygulamanın sitesinde değil";
    case Key::link_not_application_link: return "bir uygulama bağlantısı değil";
    case Key::link_has_no_path: return "adresin yolu yok";
    case Key::link_has_dot_segment: return "adreste . ya da .. bölümü var";
    case Key::link_only_first_opens: return "yalnız ilk bağlantı açılır";

    case Key::navigation_not_an_address: return "DorvaTak: \"{1}\" geçerli bir adres değil; açılmadı.";
    case Key::navigation_forbidden:
        return "DorvaTak: sayfa \"{1}\" adresini açmak istedi; bu tür adreslere izin verilmez.";
    case Key::popup_without_click: return "DorvaTak: kullanıcı bir şeye tıklamadan açılmak istenen pencere engellendi.";
    case Key::popup_second_for_click: return "DorvaTak: aynı tıklamayla açılmak istenen bir pencere daha engellendi.";
    case Key::open_with_desktop_failed: return "DorvaTak: {1} açılamadı: {2}";
    case Key::unknown_error: return "bilinmeyen hata";

    // The cause completes the sentence as its verb, so both causes below are bare predicates
    // without a capital or a full stop.
    case Key::web_process_restarting: return "DorvaTak: sayfayı çalıştıran işlem {1}; sayfa yeniden yükleniyor.";
    case Key::web_process_exceeded_memory: return "bellek sınırını aştı";
    case Key::web_process_crashed: return "beklenmedik biçimde sonlandı";
    }
    // An enum class can hold a value that no enumerator names; such a key gets an empty text
    // instead of running off the function's end.
    return {};
}

}  // namespace dorvatak::text::tables
