/* Overwrites path with "note"; the temporary stream closes it immediately. */
inline void writeNote(const QString& path) {
  std::ofstream(path.toStdString()) << "note";
}
