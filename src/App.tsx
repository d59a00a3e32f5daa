export function App() {
  return <main>Korvel</main>;
}
