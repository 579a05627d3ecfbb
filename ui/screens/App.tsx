// Placeholder root: later work adds the panels into this frame.
export function App() {
  return (
    <main className="app-shell">
      <header className="app-header">
        <h1 className="app-header__title">Tremora</h1>
        <p className="app-header__subtitle">地震・津波情報モニター</p>
      </header>
      <section className="app-placeholder">
        <p>起動しました。地震情報の受信準備中です。</p>
      </section>
    </main>
  );
}
