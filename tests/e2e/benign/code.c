/* Compteur de lignes : count the lines of a file. */
int count = 0;  // счётчик строк
double ratio = 0.5;  /* λόγος, ratio */
char *name = "名前";  // 名前 = name
int total = 0;  // 합계 (total)
// שם המשתמש: user name
// اسم المستخدم: user name
// उपयोगकर्ता का नाम: user name
const char *greeting = "こんにちは";  // greeting in Japanese
/* Größe der Datei in Bytes */ long size = 0;
