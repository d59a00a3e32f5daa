import { Spinner } from '../../components/kit';

/** A centred spinner with its text, for parts that load on demand. */
export function Loading({ text }: { text: string }) {
  return (
    <div className="flex h-full items-center justify-center gap-2 text-sm text-fg-secondary" role="status">
      <Spinner /> {text}
    </div>
  );
}
