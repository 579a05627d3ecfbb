// Fixed texts about the official sources, shared by the panels that point to them.

export const DISCLAIMER_TEXT =
  "このアプリは非公式の情報表示ツールです。避難判断・防災行動は必ず気象庁・自治体等の公式情報を確認してください。";
