// The guided first game's shared pieces: the two-line heading and the main button's look.

export const PRIMARY = 'rounded-md bg-neutral-900 px-4 py-2 font-medium text-white disabled:opacity-50 dark:bg-white dark:text-neutral-900';

export function Heading({ lead, tail }: { lead: string; tail: string }) {
  return (
    <h1 className="text-3xl font-semibold">
      {lead}
      <br />
      {tail}
    </h1>
  );
}
