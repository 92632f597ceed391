<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AlertPanel</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AppController</name>
    <message>
        <source>No item of the list can be converted now.</source>
        <translation>Kein Element der Liste kann jetzt konvertiert werden.</translation>
    </message>
    <message>
        <source>The files of the greyed items are not there or cannot be opened.</source>
        <translation>Die Dateien der ausgegrauten Elemente sind nicht vorhanden oder lassen sich nicht öffnen.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>This item cannot be edited now.</source>
        <translation>Dieses Element kann jetzt nicht bearbeitet werden.</translation>
    </message>
</context>
<context>
    <name>ConvertPrgCell</name>
    <message>
        <source>Waiting</source>
        <translation>Wartend</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Wird konvertiert</translation>
    </message>
    <message>
        <source>Syncing to iTunes</source>
        <translation>Wird mit iTunes abgeglichen</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ConvertWndCtl</name>
    <message>
        <source>Alert</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Some task is not completed! Sure to quit?</source>
        <translation>Einige Aufgaben sind nicht abgeschlossen! Wirklich beenden?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Konvertierung</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Notify me when done</source>
        <translation>Benachrichtigen, wenn fertig</translation>
    </message>
    <message>
        <source>Sleep when done</source>
        <translation>Ruhezustand, wenn fertig</translation>
    </message>
    <message>
        <source>Shut down when done</source>
        <translation>Herunterfahren, wenn fertig</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>After conversion:</source>
        <translation>Nach der Konvertierung:</translation>
    </message>
    <message numerus="yes">
        <source>Converting %n files</source>
        <translation>
            <numerusform>Konvertiere %n Datei</numerusform>
            <numerusform>Konvertiere %n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>All tasks finished</source>
        <translation>Alle Aufgaben abgeschlossen</translation>
    </message>
    <message>
        <source>, Except %d tasks were canceled!</source>
        <translation>, %d Aufgaben wurden jedoch abgebrochen!</translation>
    </message>
    <message>
        <source> %d tasks failed!</source>
        <translation> %d Aufgaben sind fehlgeschlagen!</translation>
    </message>
    <message>
        <source>, %d tasks failed!</source>
        <translation>, %d Aufgaben sind fehlgeschlagen!</translation>
    </message>
    <message numerus="yes">
        <source>The conversion is over. The computer will sleep in %n seconds.</source>
        <translation>
            <numerusform>Die Konvertierung ist beendet. Der Computer geht in %n Sekunde in den Ruhezustand.</numerusform>
            <numerusform>Die Konvertierung ist beendet. Der Computer geht in %n Sekunden in den Ruhezustand.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The conversion is over. The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>Die Konvertierung ist beendet. Der Computer wird in %n Sekunde heruntergefahren.</numerusform>
            <numerusform>Die Konvertierung ist beendet. Der Computer wird in %n Sekunden heruntergefahren.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n results are shorter than their source!</source>
        <translation>
            <numerusform> %n Ergebnis ist kürzer als seine Quelle!</numerusform>
            <numerusform> %n Ergebnisse sind kürzer als ihre Quelle!</numerusform>
        </translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>unbekannter Grund</translation>
    </message>
</context>
<context>
    <name>FormatSettingWndCtl</name>
    <message>
        <source>Format Settings</source>
        <translation>Formateinstellungen</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>The video is made with the settings of the chosen device, the audio as AAC.</source>
        <translation>Das Video wird mit den Einstellungen des gewählten Geräts erstellt, der Ton als AAC.</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>Gerät:</translation>
    </message>
    <message>
        <source>Use for new files</source>
        <translation>Für neue Dateien verwenden</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>GXTimeEditView</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>StatusBarInfo</source>
        <extracomment>English: &quot;%1 item(s), total duration %2&quot;; %1 is the item count, %2 the total duration</extracomment>
        <translation>%1 Element(e), Gesamtdauer %2</translation>
    </message>
    <message>
        <source>WrongTimeInput</source>
        <extracomment>English: &quot;Wrong time input&quot;</extracomment>
        <translation>Ungültige Zeiteingabe</translation>
    </message>
    <message>
        <source>library_drag_tip</source>
        <extracomment>English: &quot;Drop video and audio files or folders here&quot;</extracomment>
        <translation>Video- und Audiodateien oder Ordner hierher ziehen</translation>
    </message>
    <message>
        <source>Video Info</source>
        <extracomment>English: &quot;Video: %1, %2*%3, %4 fps, %5 kbps&quot; (codec, width, height, frame rate, bit rate)</extracomment>
        <translation>Video: %1, %2*%3, %4 fps, %5 kbit/s</translation>
    </message>
    <message>
        <source>Audio Info</source>
        <extracomment>English: &quot;Audio: %1, %2 channels, %3 Hz, %4 kbps&quot; (codec, channels, sample rate, bit rate)</extracomment>
        <translation>Audio: %1, %2 Kanäle, %3 Hz, %4 kbit/s</translation>
    </message>
</context>
<context>
    <name>MacAppHelper</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Hide %1</source>
        <translation>%1 ausblenden</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message>
        <source>%1 Help</source>
        <translation>%1-Hilfe</translation>
    </message>
</context>
<context>
    <name>MainTableView</name>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
</context>
<context>
    <name>MainWndController</name>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add video or audio files</source>
        <translation>Video- oder Audiodateien hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove the selected items from the list</source>
        <translation>Die ausgewählten Elemente aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Show the media information of the selected item</source>
        <translation>Die Medieninformationen des ausgewählten Elements zeigen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Trim, crop or watermark the selected item</source>
        <translation>Das ausgewählte Element kürzen, zuschneiden oder mit einem Wasserzeichen versehen</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>More actions for the selected items</source>
        <translation>Weitere Aktionen für die ausgewählten Elemente</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Konvertieren</translation>
    </message>
    <message>
        <source>Start Convert</source>
        <translation>Konvertierung starten</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation>Bearbeiten…</translation>
    </message>
    <message>
        <source>Output Settings</source>
        <translation>Ausgabeeinstellungen</translation>
    </message>
    <message>
        <source>Choose Output Format…</source>
        <translation>Ausgabeformat wählen…</translation>
    </message>
    <message>
        <source>Media Information</source>
        <translation>Medieninformationen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>In der Dateiverwaltung zeigen</translation>
    </message>
    <message>
        <source>Remove from List</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Add Files…</source>
        <translation>Dateien hinzufügen…</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>Edit Selected Item…</source>
        <translation>Ausgewähltes Element bearbeiten…</translation>
    </message>
    <message>
        <source>Hide %1</source>
        <translation>%1 ausblenden</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>%1 Help</source>
        <translation>%1-Hilfe</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Send Feedback…</source>
        <translation>Feedback senden…</translation>
    </message>
    <message>
        <source>More Apps…</source>
        <translation>Weitere Apps…</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Enter Full Screen Mode</source>
        <translation>Vollbildmodus</translation>
    </message>
    <message>
        <source>Clear the list</source>
        <translation>Die Liste leeren</translation>
    </message>
    <message>
        <source>Show the selected file in the file manager</source>
        <translation>Die ausgewählte Datei in der Dateiverwaltung zeigen</translation>
    </message>
    <message>
        <source>Video:</source>
        <translation>Video:</translation>
    </message>
    <message>
        <source>Audio:</source>
        <translation>Audio:</translation>
    </message>
    <message>
        <source>No item selected.</source>
        <translation>Kein Element ausgewählt.</translation>
    </message>
    <message>
        <source>No output format</source>
        <translation>Kein Ausgabeformat</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>%1, %2 Hz, %3 channel(s)</source>
        <translation>%1, %2 Hz, %3 Kanal/Kanäle</translation>
    </message>
    <message>
        <source>Restoring the list</source>
        <translation>Liste wird wiederhergestellt</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>These files of the saved list are no longer available and were left out:</source>
        <translation type="vanished">Diese Dateien der gespeicherten Liste sind nicht mehr vorhanden und wurden ausgelassen:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Following file(s) load failed!</source>
        <translation>Folgende Datei(en) konnten nicht geladen werden!</translation>
    </message>
    <message>
        <source>The saved media list could not be read.</source>
        <translation>Die gespeicherte Medienliste konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>It was set aside as %1.</source>
        <translation type="vanished">Sie wurde als %1 beiseitegelegt.</translation>
    </message>
    <message>
        <source>Add Video or Audio Files</source>
        <translation>Video- oder Audiodateien hinzufügen</translation>
    </message>
    <message>
        <source>Video and audio files (%1)</source>
        <translation>Video- und Audiodateien (%1)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Add a Folder of Video or Audio Files</source>
        <translation>Ordner mit Video- oder Audiodateien hinzufügen</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Full Volume</source>
        <translation>Volle Lautstärke</translation>
    </message>
    <message>
        <source>Exit Full Screen Mode</source>
        <translation>Vollbildmodus beenden</translation>
    </message>
    <message>
        <source>Clear the list?</source>
        <translation>Liste leeren?</translation>
    </message>
    <message>
        <source>Every item leaves the list with its settings, trims, crops and watermarks. The files themselves are kept.</source>
        <translation>Alle Elemente verlassen die Liste mit ihren Einstellungen, Schnitten, Zuschnitten und Wasserzeichen. Die Dateien selbst bleiben erhalten.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The file cannot be opened.</source>
        <translation>Die Datei lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Opening these files stopped the program at its last start. They stay in the list, marked, and are not opened again:</source>
        <translation>Das Öffnen dieser Dateien hat das Programm beim letzten Start beendet. Sie bleiben markiert in der Liste und werden nicht erneut geöffnet:</translation>
    </message>
    <message>
        <source>%1. It could not be moved aside either, so the list will not be saved over it.</source>
        <translation>%1. Sie ließ sich auch nicht beiseitelegen, daher wird die Liste nicht darüber gespeichert.</translation>
    </message>
    <message>
        <source>%1. It was set aside as %2.</source>
        <translation>%1. Sie wurde als %2 beiseitegelegt.</translation>
    </message>
    <message>
        <source>Opening this file stopped the program, so it is not opened again.</source>
        <translation>Das Öffnen dieser Datei hat das Programm beendet, daher wird sie nicht erneut geöffnet.</translation>
    </message>
    <message>
        <source>A folder now has this file&apos;s name.</source>
        <translation>Ein Ordner trägt jetzt den Namen dieser Datei.</translation>
    </message>
    <message>
        <source>The file is not a regular file any more.</source>
        <translation>Die Datei ist keine normale Datei mehr.</translation>
    </message>
    <message>
        <source>The file&apos;s folder is not there (is its drive or network share connected?).</source>
        <translation>Der Ordner der Datei ist nicht vorhanden (ist das Laufwerk oder die Netzwerkfreigabe verbunden?).</translation>
    </message>
    <message>
        <source>The file is not there any more.</source>
        <translation>Die Datei ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>%1: the link could not be followed (%2)</source>
        <translation>%1: Der Verweis konnte nicht verfolgt werden (%2)</translation>
    </message>
</context>
<context>
    <name>MyTableView</name>
    <message>
        <source>Get online help</source>
        <translation>Online-Hilfe</translation>
    </message>
</context>
<context>
    <name>RADavuraMacAppDelegate</name>
    <message>
        <source>Alert</source>
        <translation type="vanished">Hinweis</translation>
    </message>
    <message>
        <source>Some task is not completed! Sure to quit?</source>
        <translation type="vanished">Einige Aufgaben sind nicht abgeschlossen! Wirklich beenden?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="vanished">Abbrechen</translation>
    </message>
    <message>
        <source>ffmpeg was not found</source>
        <translation>ffmpeg wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Trelvio 3 converts with the ffmpeg program, which is not installed or not on the search path. Install the &quot;ffmpeg&quot; package with your distribution&apos;s package manager, then start Trelvio 3 again.</source>
        <translation>Trelvio 3 konvertiert mit dem Programm ffmpeg, das nicht installiert ist oder nicht im Suchpfad liegt. Installieren Sie das Paket „ffmpeg“ mit der Paketverwaltung Ihrer Distribution und starten Sie Trelvio 3 dann neu.</translation>
    </message>
</context>
<context>
    <name>TCRWndController</name>
    <message>
        <source>Choose a Picture</source>
        <translation>Bild auswählen</translation>
    </message>
    <message>
        <source>Pictures (*.jpg *.png *.tiff *.bmp *.tif *.jpeg *.gif)</source>
        <translation>Bilder (*.jpg *.png *.tiff *.bmp *.tif *.jpeg *.gif)</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>4:3</source>
        <translation>4:3</translation>
    </message>
    <message>
        <source>16:9</source>
        <translation>16:9</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Erkennen</translation>
    </message>
    <message>
        <source>Crop away the black bars around the picture</source>
        <translation>Die schwarzen Balken um das Bild wegschneiden</translation>
    </message>
    <message>
        <source>Detecting…</source>
        <translation>Erkenne…</translation>
    </message>
    <message>
        <source>Looking for black bars…</source>
        <translation>Suche schwarze Balken…</translation>
    </message>
    <message>
        <source>Black bars cropped away.</source>
        <translation>Schwarze Balken weggeschnitten.</translation>
    </message>
    <message>
        <source>No black bars found.</source>
        <translation>Keine schwarzen Balken gefunden.</translation>
    </message>
    <message>
        <source>The black bars could not be detected.</source>
        <translation>Die schwarzen Balken konnten nicht erkannt werden.</translation>
    </message>
    <message>
        <source>Crop Size:</source>
        <translation>Ausschnitt:</translation>
    </message>
    <message>
        <source>Original Size:</source>
        <translation>Originalgröße:</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Watermark text</source>
        <translation>Text des Wasserzeichens</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Text colour</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Background colour</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Colour:</source>
        <translation>Farbe:</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
    <message>
        <source>Picture:</source>
        <translation>Bild:</translation>
    </message>
    <message>
        <source>Top Left</source>
        <translation>Oben links</translation>
    </message>
    <message>
        <source>Top Right</source>
        <translation>Oben rechts</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Bottom Left</source>
        <translation>Unten links</translation>
    </message>
    <message>
        <source>Bottom Right</source>
        <translation>Unten rechts</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Opacity:</source>
        <translation>Deckkraft:</translation>
    </message>
    <message>
        <source>Clear Watermark</source>
        <translation>Wasserzeichen entfernen</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Thumbnail</source>
        <translation>Vorschaubild</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Split media to parts from current position</source>
        <translation>Medium an der aktuellen Position teilen</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Jump to Start</source>
        <translation>Zum Anfang</translation>
    </message>
    <message>
        <source>Jump to End</source>
        <translation>Zum Ende</translation>
    </message>
    <message>
        <source>Reset Trim</source>
        <translation>Schnitt zurücksetzen</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Start Time:</source>
        <translation>Startzeit:</translation>
    </message>
    <message>
        <source>End Time:</source>
        <translation>Endzeit:</translation>
    </message>
    <message>
        <source>Trimmed Length:</source>
        <translation>Geschnittene Länge:</translation>
    </message>
    <message>
        <source>Split Point:</source>
        <translation>Teilungspunkt:</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>The crop cannot be used</source>
        <translation>Der Zuschnitt kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>The watermark cannot be used</source>
        <translation>Das Wasserzeichen kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Always</source>
        <translation>Immer</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Automatic deinterlaces a source whose picture is interlaced</source>
        <translation>Automatisch entfernt den Zeilensprung einer Quelle, deren Bild im Zeilensprungverfahren vorliegt</translation>
    </message>
    <message>
        <source>Deinterlace:</source>
        <translation>Zeilensprung entfernen:</translation>
    </message>
    <message>
        <source>The source is interlaced, top field first.</source>
        <translation>Die Quelle hat Zeilensprung, oberes Halbbild zuerst.</translation>
    </message>
    <message>
        <source>The source is interlaced, bottom field first.</source>
        <translation>Die Quelle hat Zeilensprung, unteres Halbbild zuerst.</translation>
    </message>
    <message>
        <source>The source is progressive.</source>
        <translation>Die Quelle ist progressiv.</translation>
    </message>
</context>
<context>
    <name>UnfinishedConversions</name>
    <message>
        <source>1 conversion did not finish. Convert it again?</source>
        <translation>1 Konvertierung wurde nicht beendet. Erneut konvertieren?</translation>
    </message>
    <message>
        <source>%1 conversions did not finish. Convert them again?</source>
        <translation>%1 Konvertierungen wurden nicht beendet. Erneut konvertieren?</translation>
    </message>
    <message>
        <source>The program ended while they were waiting or converting; their unfinished output files have been removed.</source>
        <translation>Das Programm wurde beendet, während sie warteten oder konvertiert wurden; ihre unfertigen Ausgabedateien wurden entfernt.</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Konvertieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>VQMediaInfoViewCtl</name>
    <message>
        <source>Summary</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Video Stream</source>
        <translation>Videostream</translation>
    </message>
    <message>
        <source>Audio Stream</source>
        <translation>Audiostream</translation>
    </message>
    <message>
        <source>Meta Data</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Stream count</source>
        <translation>Anzahl der Streams</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Bit rate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Date Created</source>
        <translation>Erstellt am</translation>
    </message>
    <message>
        <source>Data Modified</source>
        <translation>Geändert am</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Pixel format</source>
        <translation>Pixelformat</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>SAR</source>
        <translation>SAR</translation>
    </message>
    <message>
        <source>DAR</source>
        <translation>DAR</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>Sample format</source>
        <translation>Sample-Format</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanäle</translation>
    </message>
</context>
<context>
    <name>ZKAboutWndCtl</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>A media converter for video and audio files.</source>
        <translation>Ein Medienkonverter für Video- und Audiodateien.</translation>
    </message>
</context>
<context>
    <name>ZKConvertItemCell</name>
    <message>
        <source>Estimating…</source>
        <translation>Wird geschätzt…</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>ZKFmtSettingsViewCtl</name>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Media Information</source>
        <translation>Medieninformationen</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Width and height, like 640*480</source>
        <translation>Breite und Höhe, etwa 640*480</translation>
    </message>
    <message>
        <source>Same as source</source>
        <translation>Wie die Quelle</translation>
    </message>
    <message>
        <source>Chosen bit rate</source>
        <translation>Gewählte Bitrate</translation>
    </message>
    <message>
        <source>kbps</source>
        <translation>kbit/s</translation>
    </message>
    <message>
        <source>Keep source</source>
        <translation>Quelle beibehalten</translation>
    </message>
    <message>
        <source>Fit output size</source>
        <translation>An Ausgabegröße anpassen</translation>
    </message>
    <message>
        <source>16:9</source>
        <translation>16:9</translation>
    </message>
    <message>
        <source>4:3</source>
        <translation>4:3</translation>
    </message>
    <message>
        <source>Codec:</source>
        <translation>Codec:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Frame rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>fps</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>Bit rate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Aspect:</source>
        <translation>Seitenverhältnis:</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Sample rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Video Info</source>
        <translation>Video-Info</translation>
    </message>
    <message>
        <source>Audio Info</source>
        <translation>Audio-Info</translation>
    </message>
    <message>
        <source>Video: none</source>
        <translation>Video: keines</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>Video Formats</source>
        <translation>Videoformate</translation>
    </message>
    <message>
        <source>Audio Formats</source>
        <translation>Audioformate</translation>
    </message>
    <message>
        <source>Please input right format</source>
        <translation>Bitte ein gültiges Format eingeben</translation>
    </message>
    <message>
        <source>input right format</source>
        <translation>gültiges Format eingeben</translation>
    </message>
    <message>
        <source>Like this 640*480</source>
        <translation>Etwa so: 640*480</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Audio: none</source>
        <translation>Audio: keines</translation>
    </message>
    <message>
        <source>Same as source (copy)</source>
        <translation>Wie die Quelle (kopieren)</translation>
    </message>
    <message>
        <source>The streams cannot be copied</source>
        <translation>Die Spuren können nicht kopiert werden</translation>
    </message>
    <message>
        <source>The trim starts at the key frame before its start: the copied video cannot be cut elsewhere.</source>
        <translation>Der Schnitt beginnt am Schlüsselbild vor seinem Anfang: Kopiertes Video lässt sich nicht anders schneiden.</translation>
    </message>
    <message>
        <source>Tracks</source>
        <translation>Spuren</translation>
    </message>
    <message>
        <source>Default audio:</source>
        <translation>Standard-Audiospur:</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>%1 channels</source>
        <translation>%1 Kanäle</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <extracomment>&quot;Audio 2: ac3, fra, 6 channels&quot;</extracomment>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>Subtitle</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>smaller file</source>
        <translation>kleinere Datei</translation>
    </message>
    <message>
        <source>better picture</source>
        <translation>besseres Bild</translation>
    </message>
    <message>
        <source>Size (MB)</source>
        <translation>Größe (MB)</translation>
    </message>
    <message>
        <source>Target size in megabytes</source>
        <translation>Zielgröße in Megabyte</translation>
    </message>
    <message>
        <source>This codec has no quality scale</source>
        <translation>Dieser Codec hat keine Qualitätsskala</translation>
    </message>
</context>
<context>
    <name>ZKLoadingWndCtl</name>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ZKMediaInfoWndCtl</name>
    <message>
        <source>Media Information</source>
        <translation>Medieninformationen</translation>
    </message>
</context>
<context>
    <name>ZKPlayerCtlWnd</name>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriges</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächstes</translation>
    </message>
    <message>
        <source>Exit Full Screen Mode</source>
        <translation>Vollbildmodus beenden</translation>
    </message>
</context>
<context>
    <name>ZKPreferGeneralViewCtl</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Conversion</source>
        <translation>Konvertierung</translation>
    </message>
    <message>
        <source>How many files are converted at the same time</source>
        <translation>Wie viele Dateien gleichzeitig konvertiert werden</translation>
    </message>
    <message>
        <source>Simultaneous conversions:</source>
        <translation>Gleichzeitige Konvertierungen:</translation>
    </message>
    <message>
        <source>Add converted files to the music library playlist</source>
        <translation>Konvertierte Dateien zur Wiedergabeliste der Musikbibliothek hinzufügen</translation>
    </message>
    <message>
        <source>Finished music and video files are listed in the playlist of your Music folder.</source>
        <translation>Fertige Musik- und Videodateien werden in der Wiedergabeliste Ihres Musikordners aufgeführt.</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen…</translation>
    </message>
    <message>
        <source>Choose the folder for converted video</source>
        <translation>Den Ordner für konvertierte Videos wählen</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Open the folder</source>
        <translation>Den Ordner öffnen</translation>
    </message>
    <message>
        <source>Video output:</source>
        <translation>Videoausgabe:</translation>
    </message>
    <message>
        <source>Choose the folder for converted audio</source>
        <translation>Den Ordner für konvertierte Audiodateien wählen</translation>
    </message>
    <message>
        <source>Audio output:</source>
        <translation>Audioausgabe:</translation>
    </message>
    <message>
        <source>Snapshots:</source>
        <translation>Schnappschüsse:</translation>
    </message>
    <message>
        <source>Choose the Video Output Folder</source>
        <translation>Ordner für die Videoausgabe wählen</translation>
    </message>
    <message>
        <source>Choose the Audio Output Folder</source>
        <translation>Ordner für die Audioausgabe wählen</translation>
    </message>
    <message>
        <source>Ask the Trelvio server for the online configuration at launch</source>
        <translation>Beim Start die Online-Konfiguration vom Trelvio-Server abfragen</translation>
    </message>
    <message>
        <source>Copy streams that already fit the profile</source>
        <translation>Passende Datenströme unverändert kopieren</translation>
    </message>
    <message>
        <source>Video and audio whose codec, size, frame rate and bit rate are already within the output settings are kept as they are instead of being encoded again.</source>
        <translation>Video und Audio, deren Codec, Größe, Bildrate und Bitrate schon in den Ausgabeeinstellungen liegen, bleiben unverändert, statt neu kodiert zu werden.</translation>
    </message>
    <message>
        <source>Never enlarge the picture</source>
        <translation>Das Bild nie vergrößern</translation>
    </message>
    <message>
        <source>A source smaller than the output size keeps its own size</source>
        <translation>Eine Quelle, die kleiner als die Ausgabegröße ist, behält ihre eigene Größe</translation>
    </message>
</context>
<context>
    <name>ZKPreferencesWndCtl</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>ZKProductsWindowCtl</name>
    <message>
        <source>More Products</source>
        <translation>Weitere Produkte</translation>
    </message>
    <message>
        <source>Show at launch</source>
        <translation>Beim Start zeigen</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>More Apps</source>
        <translation>Weitere Apps</translation>
    </message>
    <message>
        <source>Thank you for downloading %1</source>
        <translation>Vielen Dank für den Download von %1</translation>
    </message>
</context>
<context>
    <name>ZKTableCellView</name>
    <message>
        <source>Trimed Length : %1
</source>
        <translation>Gekürzte Länge: %1
</translation>
    </message>
    <message>
        <source>Croped Size : %1
</source>
        <translation>Zugeschnittene Größe: %1
</translation>
    </message>
    <message>
        <source>Estimate file Size : %1 MB</source>
        <translation>Geschätzte Größe: %1 MB</translation>
    </message>
    <message>
        <source>Choose the output format</source>
        <translation>Das Ausgabeformat wählen</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>This item carries a watermark</source>
        <translation>Dieses Element trägt ein Wasserzeichen</translation>
    </message>
    <message>
        <source>%1
Output name: %2</source>
        <translation>%1
Ausgabename: %2</translation>
    </message>
    <message>
        <source>quality %1</source>
        <translation>Qualität %1</translation>
    </message>
    <message>
        <source>Estimate file Size : depends on content</source>
        <translation>Geschätzte Größe: hängt vom Inhalt ab</translation>
    </message>
</context>
<context>
    <name>ZKTrustedPathViewCtl</name>
    <message>
        <source>No trusted folders yet</source>
        <translation>Noch keine vertrauenswürdigen Ordner</translation>
    </message>
    <message>
        <source>Trusted Paths</source>
        <translation>Vertrauenswürdige Pfade</translation>
    </message>
    <message>
        <source>%1 may read and write in these folders in every run without asking again. Output folders you choose and folders you add to the list are kept here.</source>
        <translation>%1 darf in diesen Ordnern bei jedem Start ohne erneute Nachfrage lesen und schreiben. Ausgabeordner, die Sie wählen, und Ordner, die Sie zur Liste hinzufügen, werden hier aufbewahrt.</translation>
    </message>
    <message>
        <source>Add Folders…</source>
        <translation>Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>Remove the Selected Folders</source>
        <translation>Die ausgewählten Ordner entfernen</translation>
    </message>
    <message>
        <source>Add Trusted Folders</source>
        <translation>Vertrauenswürdige Ordner hinzufügen</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Convert video and audio files.</source>
        <translation>Video- und Audiodateien konvertieren.</translation>
    </message>
    <message>
        <source>Files or folders to add.</source>
        <translation>Hinzuzufügende Dateien oder Ordner.</translation>
    </message>
    <message>
        <source>another instance is running but does not answer</source>
        <translation>eine andere Instanz läuft, antwortet aber nicht</translation>
    </message>
    <message>
        <source>The settings could not be read; the factory settings are used.</source>
        <translation>Die Einstellungen konnten nicht gelesen werden; die Werkseinstellungen gelten.</translation>
    </message>
    <message>
        <source>%1. It was set aside as %2.</source>
        <translation>%1. Sie wurde als %2 beiseitegelegt.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
