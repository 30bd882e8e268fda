// The file writers live in this folder.
